// A loopback TCP port that nobody listens on, for connections that must be
// refused.
#ifndef QX_TESTS_LOOPBACK_PORT_H
#define QX_TESTS_LOOPBACK_PORT_H

#include <cstdint>

namespace qxtest {

// A free port that the kernel gives on 127.0.0.1, closed again; 0 when
// none can be had.
uint16_t ClosedLoopbackPort();

}  // namespace qxtest

#endif
