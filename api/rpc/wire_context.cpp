/*
 * Keeps each thread's current wire context in a thread-local pointer; without one, the protocol
 * version falls back to 8.
 */
#include "rpc/wire_context.h"

namespace {
thread_local QXWireContext *currentContext = nullptr;
}

QXWireContext *CurrentWireContext() { return currentContext; }

QXWireContext *SelectWireContext(QXWireContext *context) {
  QXWireContext *previous = currentContext;
  currentContext = context;
  return previous;
}

uint32_t GetServerProtocolVersion() {
  return currentContext != nullptr ? currentContext->protocolVersion : 8u;
}
