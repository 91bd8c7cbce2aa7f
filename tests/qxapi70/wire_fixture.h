// Helpers of the wire codec tests: hand-written byte vectors, encoding and
// decoding through memory streams, and a wire context per test.
#ifndef QX_TESTS_QXAPI70_WIRE_FIXTURE_H
#define QX_TESTS_QXAPI70_WIRE_FIXTURE_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qxrpc/qxrpc.h"
#include "rpc/wire_context.h"

using Bytes = std::vector<uint8_t>;

// Bytes written as hex pairs; "NNxK" stands for K bytes of value NN and
// "'text'" for the bytes of a text. Anything after "#" on a line is a comment.
inline Bytes Hex(const std::string &text) {
  Bytes out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '\'') {
      size_t end = text.find('\'', i + 1);
      for (size_t k = i + 1; k < end; ++k) out.push_back(static_cast<uint8_t>(text[k]));
      i = end + 1;
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      uint8_t value = static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16));
      i += 2;
      size_t count = 1;
      if (i < text.size() && text[i] == 'x') {
        size_t used = 0;
        count = std::stoul(text.substr(i + 1), &used, 10);
        i += 1 + used;
      }
      out.insert(out.end(), count, value);
    } else {
      ++i;
    }
  }
  return out;
}

// Hex text of bytes, for failure messages.
inline std::string ToHexText(const Bytes &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += (i % 4 == 0) ? " | " : " ";
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

template <typename T>
using Codec = bool_t (*)(XDR *, T *);

// The bytes `codec` writes for `record`; `ok` tells whether it succeeded.
template <typename T>
Bytes Encode(Codec<T> codec, T *record, bool *ok = nullptr) {
  std::vector<char> buffer(1 << 16);
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, buffer.data(), static_cast<uint32_t>(buffer.size()),
                      XDR_ENCODE);
  bool done = codec(&stream, record) != 0;
  if (ok != nullptr) *ok = done;
  Bytes out(buffer.begin(), buffer.begin() + (done ? xdr_getpos(&stream) : 0));
  xdr_destroy(&stream);
  return out;
}

// Decodes `bytes` into the zeroed `record`; true only when it succeeded and
// used every byte.
template <typename T>
bool Decode(Codec<T> codec, const Bytes &bytes, T *record) {
  std::vector<char> buffer(bytes.begin(), bytes.end());
  buffer.push_back(0);  // never a zero-size stream
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, buffer.data(), static_cast<uint32_t>(bytes.size()),
                      XDR_DECODE);
  bool done = codec(&stream, record) != 0 && xdr_getpos(&stream) == bytes.size();
  xdr_destroy(&stream);
  return done;
}

template <typename T>
void Free(Codec<T> codec, T *record) {
  qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(codec), record);
}

// Frees what a codec decoded into a record at the end of the scope.
template <typename T>
struct Decoded {
  explicit Decoded(Codec<T> c) : codec(c) { std::memset(&record, 0, sizeof record); }
  ~Decoded() { Free(codec, &record); }
  Decoded(const Decoded &) = delete;
  Decoded &operator=(const Decoded &) = delete;
  Codec<T> codec;
  T record;
};

// `record` encodes to `expected`, and `expected` decodes to a record that
// passes `check` and encodes back to the same bytes.
template <typename T, typename Check>
void ExpectBothWays(Codec<T> codec, T *record, const Bytes &expected, Check check) {
  bool ok = false;
  Bytes sent = Encode(codec, record, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ToHexText(expected), ToHexText(sent));
  Decoded<T> back(codec);
  ASSERT_TRUE(Decode(codec, expected, &back.record)) << "cannot decode " << ToHexText(expected);
  check(back.record);
  EXPECT_EQ(ToHexText(expected), ToHexText(Encode(codec, &back.record)));
}
template <typename T>
void ExpectBothWays(Codec<T> codec, T *record, const Bytes &expected) {
  ExpectBothWays(codec, record, expected, [](const T &) {});
}

// A wire context (UTF-8 on both sides, protocol 12) current for each test.
struct WireTest : ::testing::Test {
  void SetUp() override {
    context.clientCharset = CS_UTF8;
    context.serverCharset = CS_UTF8;
    context.protocolVersion = 12;
    previous = SelectWireContext(&context);
    unsetenv("QXCHECKCONVERSION");
  }
  void TearDown() override {
    SelectWireContext(previous);
    unsetenv("QXCHECKCONVERSION");
  }
  void Sets(CharsetCode client, CharsetCode server) {
    context.clientCharset = client;
    context.serverCharset = server;
  }
  QXWireContext context;
  QXWireContext *previous = nullptr;
};

#define EXPECT_BYTES(expected, actual) EXPECT_EQ(ToHexText(expected), ToHexText(actual))

// The test server's generated codec reads exactly `bytes` and writes them
// back unchanged.
inline void ExpectServerAgrees(xdrproc_t serverCodec, size_t recordSize, const Bytes &bytes) {
  std::vector<char> record(recordSize, 0);
  std::vector<char> in(bytes.begin(), bytes.end());
  in.push_back(0);
  XDR stream;
  xdrmem_create(&stream, in.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
  bool read = serverCodec(&stream, record.data(), 0);
  size_t used = xdr_getpos(&stream);
  xdr_destroy(&stream);
  if (!read) {
    xdr_free(serverCodec, record.data());
    FAIL() << "server cannot read " << ToHexText(bytes);
  }
  EXPECT_EQ(used, bytes.size()) << "server reads a different length";
  std::vector<char> out(bytes.size() + 64);
  xdrmem_create(&stream, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
  EXPECT_TRUE(serverCodec(&stream, record.data(), 0));
  Bytes written(out.begin(), out.begin() + xdr_getpos(&stream));
  xdr_destroy(&stream);
  EXPECT_BYTES(bytes, written);
  xdr_free(serverCodec, record.data());
}

// Encodes `record`, reads it back with the kit, and has the server read the bytes.
template <typename T>
Bytes AgreedBytes(Codec<T> codec, T *record, xdrproc_t server, size_t size) {
  bool ok = false;
  Bytes bytes = Encode(codec, record, &ok);
  EXPECT_TRUE(ok);
  Decoded<T> back(codec);
  EXPECT_TRUE(Decode(codec, bytes, &back.record));
  EXPECT_BYTES(bytes, Encode(codec, &back.record));
  ExpectServerAgrees(server, size, bytes);
  return bytes;
}

// Neither encoding `record` nor decoding `bytes` succeeds.
template <typename T>
void Refused(Codec<T> codec, T *record, const Bytes &bytes) {
  bool ok = true;
  Encode(codec, record, &ok);
  EXPECT_FALSE(ok);
  Decoded<T> back(codec);
  EXPECT_FALSE(Decode(codec, bytes, &back.record));
}

#endif
