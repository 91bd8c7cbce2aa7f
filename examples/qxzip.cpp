// qxzip: packs a file into a compressed block, unpacks it again and checks
// that the bytes came back unchanged.
//
//   qxzip FILE
//
// Prints the original and compressed sizes and the CRC-32 the block
// carries. Exit code 0 when the round trip succeeded, 1 when it failed, 2 on
// wrong usage.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cinttypes>
#include <memory>
#include <string>

#include "qx/utl/compress.h"

namespace {

struct FreeDeleter {
  void operator()(char *p) const { free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

bool ReadWhole(int fd, std::string *out) {
  if (lseek(fd, 0, SEEK_SET) < 0) return false;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(chunk, static_cast<size_t>(n));
  }
}

int Fail(const char *step, int status) {
  fprintf(stderr, "qxzip: %s failed with status %d\n", step, status);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: qxzip FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fprintf(stderr, "qxzip: cannot open %s: %s\n", argv[1], strerror(errno));
    return 1;
  }

  // Compress straight from the descriptor: the file is read in chunks.
  char *rawBlock = nullptr;
  int blockLength = 0;
  int status = cmpcompressfiletobuffer(6, fd, &rawBlock, &blockLength);
  Buffer block(rawBlock);
  if (status != 0) {
    close(fd);
    return Fail("compression", status);
  }

  char *rawData = nullptr;
  int dataLength = 0;
  status = cmpexpandbuffer(block.get(), blockLength, &rawData, &dataLength);
  Buffer data(rawData);
  if (status != 0) {
    close(fd);
    return Fail("expansion", status);
  }

  std::string original;
  const bool readOk = ReadWhole(fd, &original);
  close(fd);
  if (!readOk) {
    fprintf(stderr, "qxzip: cannot read %s: %s\n", argv[1], strerror(errno));
    return 1;
  }

  const auto *b = reinterpret_cast<const unsigned char *>(block.get());
  const uint32_t crc = static_cast<uint32_t>(b[blockLength - 4]) | static_cast<uint32_t>(b[blockLength - 3]) << 8 |
                       static_cast<uint32_t>(b[blockLength - 2]) << 16 |
                       static_cast<uint32_t>(b[blockLength - 1]) << 24;
  const bool same = static_cast<size_t>(dataLength) == original.size() &&
                    (original.empty() || memcmp(data.get(), original.data(), original.size()) == 0);

  printf("file:            %s\n", argv[1]);
  printf("original size:   %zu bytes\n", original.size());
  printf("compressed size: %d bytes (%.1f%%)\n", blockLength,
         original.empty() ? 100.0 : 100.0 * blockLength / static_cast<double>(original.size()));
  printf("expanded size:   %d bytes\n", dataLength);
  printf("CRC-32:          %08" PRIx32 "\n", crc);
  printf("round trip:      %s\n", same ? "ok" : "MISMATCH");
  return same ? 0 : 1;
}
