// Records of the loopback server's own generated codecs, for tests that
// answer procedures themselves: encoding, decoding and blank control texts.
#ifndef QX_TESTS_SUPPORT_SERVER_CODEC_H
#define QX_TESTS_SUPPORT_SERVER_CODEC_H

#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qxtest/server_records.h"
#include "tw_wire.h"

namespace qxtest {

inline std::vector<uint8_t> Encode(xdrproc_t codec, void *record) {
  std::vector<uint8_t> buffer(1 << 16);
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(buffer.data()), buffer.size(), XDR_ENCODE);
  EXPECT_TRUE(codec(&stream, record));
  buffer.resize(xdr_getpos(&stream));
  xdr_destroy(&stream);
  return buffer;
}

template <typename T>
bool Decode(xdrproc_t codec, const std::vector<uint8_t> &bytes, T *record) {
  std::memset(record, 0, sizeof *record);
  std::vector<uint8_t> copy(bytes);
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(copy.data()), copy.size(), XDR_DECODE);
  bool done = codec(&stream, record);
  xdr_destroy(&stream);
  return done;
}

}  // namespace qxtest

#endif
