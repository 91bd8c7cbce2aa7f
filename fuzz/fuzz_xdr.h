// A decoding XDR memory stream over a fuzz input, as a reply arrives.
#ifndef QX_FUZZ_FUZZ_XDR_H
#define QX_FUZZ_FUZZ_XDR_H

#include <cstdint>
#include <vector>

#include "qxrpc/qxrpc.h"

namespace qxfuzz {

class XdrInput {
 public:
  XdrInput(const uint8_t *data, size_t size) : bytes_(data, data + size) {
    bytes_.push_back(0);  // never a zero-size stream
    qxrpc_xdrmem_create(nullptr, &stream_, bytes_.data(), static_cast<uint32_t>(size), XDR_DECODE);
  }
  ~XdrInput() { xdr_destroy(&stream_); }
  XdrInput(const XdrInput &) = delete;
  XdrInput &operator=(const XdrInput &) = delete;
  XDR *stream() { return &stream_; }

 private:
  std::vector<char> bytes_;
  XDR stream_;
};

}  // namespace qxfuzz

#endif
