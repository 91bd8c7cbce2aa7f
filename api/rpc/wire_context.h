// What the wire codecs need to know about the session of the call: the
// client and server character sets, the two conversion switches and the
// protocol version of the server. The session keeps one context and makes it
// the calling thread's current one for the time of a call (under its call
// lock); the codecs, whose signatures are fixed by the RPC runtime, read it
// from the thread.
#ifndef QX_API_RPC_WIRE_CONTEXT_H
#define QX_API_RPC_WIRE_CONTEXT_H

#include <cstdint>

#include "qx/utl/charset.h"

struct QXWireContext {
  CharsetCode clientCharset = CS_UTF8;
  CharsetCode serverCharset = CS_UTF8;
  // Fixed text fields and strings pass unconverted while set.
  unsigned char rawText = 0;
  // Counted texts and char vectors pass unconverted while set.
  unsigned char rawBytes = 0;
  // Main-program protocol version of the server of the call (7 to 12).
  uint32_t protocolVersion = 12;
};

// The calling thread's current context, or null.
QXWireContext *CurrentWireContext();
// Makes `context` (null: none) the calling thread's current one; returns the
// one current before.
QXWireContext *SelectWireContext(QXWireContext *context);

// The protocol version of the current context's server; 8 when the thread
// has no context.
uint32_t GetServerProtocolVersion();

// Makes a context current for the life of the scope, then restores the one
// before.
class WireContextScope {
 public:
  explicit WireContextScope(QXWireContext *context) : previous_(SelectWireContext(context)) {}
  ~WireContextScope() { SelectWireContext(previous_); }
  WireContextScope(const WireContextScope &) = delete;
  WireContextScope &operator=(const WireContextScope &) = delete;

 private:
  QXWireContext *previous_;
};

// Sets one of a context's switches for the life of the scope and restores
// its earlier value (nothing when there is no context).
class WireSwitchScope {
 public:
  WireSwitchScope(unsigned char QXWireContext::*flag, bool on)
      : context_(CurrentWireContext()), flag_(flag) {
    if (context_ != nullptr) {
      previous_ = context_->*flag_;
      context_->*flag_ = on ? 1 : 0;
    }
  }
  ~WireSwitchScope() {
    if (context_ != nullptr) context_->*flag_ = previous_;
  }
  WireSwitchScope(const WireSwitchScope &) = delete;
  WireSwitchScope &operator=(const WireSwitchScope &) = delete;

 private:
  QXWireContext *context_;
  unsigned char QXWireContext::*flag_;
  unsigned char previous_ = 0;
};

#endif
