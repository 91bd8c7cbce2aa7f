// The XDR primitives, pinned by byte vectors worked out by hand, and their
// behaviour on hostile lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qxrpc/qxrpc.h"

// Under AddressSanitizer any single allocation above 64 MiB aborts the test:
// a decoder that reserves what a peer merely claims shows up as a crash.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options() { return "max_allocation_size_mb=64"; }

namespace {

using Bytes = std::vector<uint8_t>;
using Coder = std::function<bool_t(XDR *)>;

// Encodes into a fixed 4096-byte buffer and returns only the bytes up to the stream position. The
// coder's verdict goes to `ok` when asked for, so a failed encode still returns its partial
// output.
Bytes Encode(const Coder &code, bool *ok = nullptr) {
  std::vector<char> buffer(4096);
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, buffer.data(), static_cast<uint32_t>(buffer.size()),
                      XDR_ENCODE);
  bool result = code(&stream) != 0;
  if (ok != nullptr) *ok = result;
  // Cutting at xdr_getpos makes every expected vector an exact length check: one padding byte too
  // many or too few fails the comparison.
  Bytes out(buffer.begin(), buffer.begin() + xdr_getpos(&stream));
  xdr_destroy(&stream);
  return out;
}

// Decodes `bytes`; true when the coder succeeds and consumes all of them.
bool Decode(Bytes bytes, const Coder &code) {
  // `bytes` is taken by value, so the stream reads from a local copy that lives until xdr_destroy.
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, reinterpret_cast<char *>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()), XDR_DECODE);
  // Demanding that every byte is consumed makes leftover input a failure. A coder that skips
  // padding or reads too little is caught, not just one that reads too far.
  bool ok = code(&stream) != 0 && xdr_getpos(&stream) == bytes.size();
  xdr_destroy(&stream);
  return ok;
}

// ---- scalars -----------------------------------------------------------

struct ScalarCase {
  const char *name;
  Coder encode;                  // encodes a fixed value
  Bytes wire;                    // the bytes it must give
  std::function<bool(XDR *)> decodeAndCheck;  // decodes `wire` and checks the value
};

// Decode targets for the check lambdas, which capture nothing. Each case writes its target before
// reading it, so the order of the cases does not matter.
int32_t gInt;
uint32_t gUint;
unsigned char gUchar;
char gChar;
double gDouble;

// Each case is encoded and compared byte for byte, then its expected wire is decoded and the value
// checked. One vector pins both directions.
TEST(XdrPrimitives, ScalarsAreFourOrEightBigEndianBytes) {
  // For example, -2 in two's complement is 0xFFFFFFFE, sent most significant byte first. A char or
  // u_char still takes a whole 4-byte word, with the value in the last byte.
  const ScalarCase cases[] = {
      {"int -2", [](XDR *x) { int32_t v = -2; return qxrpc_xdr_int(x, &v); },
       {0xFF, 0xFF, 0xFF, 0xFE},
       [](XDR *x) { return qxrpc_xdr_int(x, &gInt) && gInt == -2; }},
      {"int min", [](XDR *x) { int32_t v = INT32_MIN; return qxrpc_xdr_int(x, &v); },
       {0x80, 0x00, 0x00, 0x00},
       [](XDR *x) { return qxrpc_xdr_int(x, &gInt) && gInt == INT32_MIN; }},
      {"u_int", [](XDR *x) { uint32_t v = 0xDEADBEEF; return qxrpc_xdr_u_int(x, &v); },
       {0xDE, 0xAD, 0xBE, 0xEF},
       [](XDR *x) { return qxrpc_xdr_u_int(x, &gUint) && gUint == 0xDEADBEEFu; }},
      // The long primitives carry 32-bit values: 4 bytes, and the full
      // unsigned range, which a C long on LP64 would refuse.
      {"long -1", [](XDR *x) { int32_t v = -1; return qxrpc_xdr_long(x, &v); },
       {0xFF, 0xFF, 0xFF, 0xFF},
       [](XDR *x) { return qxrpc_xdr_long(x, &gInt) && gInt == -1; }},
      {"long 0x01020304", [](XDR *x) { int32_t v = 0x01020304; return qxrpc_xdr_long(x, &v); },
       {0x01, 0x02, 0x03, 0x04},
       [](XDR *x) { return qxrpc_xdr_long(x, &gInt) && gInt == 0x01020304; }},
      {"u_long max", [](XDR *x) { uint32_t v = 0xFFFFFFFF; return qxrpc_xdr_u_long(x, &v); },
       {0xFF, 0xFF, 0xFF, 0xFF},
       [](XDR *x) { return qxrpc_xdr_u_long(x, &gUint) && gUint == 0xFFFFFFFFu; }},
      {"u_long 0x80000001", [](XDR *x) { uint32_t v = 0x80000001; return qxrpc_xdr_u_long(x, &v); },
       {0x80, 0x00, 0x00, 0x01},
       [](XDR *x) { return qxrpc_xdr_u_long(x, &gUint) && gUint == 0x80000001u; }},
      {"u_char", [](XDR *x) { unsigned char v = 0xFE; return qxrpc_xdr_u_char(x, &v); },
       {0x00, 0x00, 0x00, 0xFE},
       [](XDR *x) { return qxrpc_xdr_u_char(x, &gUchar) && gUchar == 0xFE; }},
      {"char 'A'", [](XDR *x) { char v = 'A'; return qxrpc_xdr_char(x, &v); },
       {0x00, 0x00, 0x00, 0x41},
       [](XDR *x) { return qxrpc_xdr_char(x, &gChar) && gChar == 'A'; }},
      {"double 1.5", [](XDR *x) { double v = 1.5; return qxrpc_xdr_double(x, &v); },
       {0x3F, 0xF8, 0, 0, 0, 0, 0, 0},
       [](XDR *x) { return qxrpc_xdr_double(x, &gDouble) && gDouble == 1.5; }},
      {"double -2.25", [](XDR *x) { double v = -2.25; return qxrpc_xdr_double(x, &v); },
       {0xC0, 0x02, 0, 0, 0, 0, 0, 0},
       [](XDR *x) { return qxrpc_xdr_double(x, &gDouble) && gDouble == -2.25; }},
  };
  for (const ScalarCase &c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    // `ok` is checked separately: a coder that writes the right bytes but returns false still
    // fails.
    EXPECT_EQ(Encode(c.encode, &ok), c.wire);
    EXPECT_TRUE(ok);
    // Because Decode also demands full consumption, the 8-byte double cases prove the coder reads
    // exactly 8.
    EXPECT_TRUE(Decode(c.wire, c.decodeAndCheck));
  }
}

// Three bytes cannot make an int and four cannot make a double. Both decoders must report failure
// instead of reading past the buffer.
TEST(XdrPrimitives, ScalarDecodeFailsOnShortInput) {
  EXPECT_FALSE(Decode({0x00, 0x00, 0x01}, [](XDR *x) { return qxrpc_xdr_int(x, &gInt); }));
  EXPECT_FALSE(Decode({0, 0, 0, 0}, [](XDR *x) { return qxrpc_xdr_double(x, &gDouble); }));
}

// ---- strings, bytes, opaque ---------------------------------------------

TEST(XdrPrimitives, StringIsCountedAndPadded) {
  struct Case {
    const char *text;
    Bytes wire;
  };
  // Counts are bytes, not characters, and data is padded to a multiple of four. 'abcde' takes 4 +
  // 5 + 3 = 12 bytes and 'abcd' needs no padding. The last text is three bytes, so its count is 3
  // and one zero pads it to 8.
  const Case cases[] = {
      {"abcde", {0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}},
      {"abcd", {0, 0, 0, 4, 'a', 'b', 'c', 'd'}},
      {"", {0, 0, 0, 0}},
      {"M\xC3\xBC", {0, 0, 0, 3, 'M', 0xC3, 0xBC, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The string coder takes a char ** in both directions, hence the cast on the literal.
    char *text = const_cast<char *>(c.text);
    EXPECT_EQ(Encode([&](XDR *x) { return qxrpc_xdr_string(x, &text, QXRPC_NO_MAXIMUM); }),
              c.wire);
    // A null target makes the decoder allocate the string, and the free below releases that
    // allocation.
    char *decoded = nullptr;
    EXPECT_TRUE(
        Decode(c.wire, [&](XDR *x) { return qxrpc_xdr_string(x, &decoded, QXRPC_NO_MAXIMUM); }));
    ASSERT_NE(decoded, nullptr);
    EXPECT_STREQ(decoded, c.text);
    // Freeing goes through the same coder that decoded, and it must leave the pointer null, as the
    // next line checks.
    qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(qxrpc_xdr_string), &decoded);
    EXPECT_EQ(decoded, nullptr);
  }
}

// A null string encodes as length zero and counts as success, here under a maximum of 10.
TEST(XdrPrimitives, NullStringEncodesAsEmpty) {
  char *text = nullptr;
  bool ok = false;
  EXPECT_EQ(Encode([&](XDR *x) { return qxrpc_xdr_string(x, &text, 10); }, &ok),
            (Bytes{0, 0, 0, 0}));
  EXPECT_TRUE(ok);
}

// The maximum counts characters without the terminator. Six characters fail against 5 both when
// encoding and when decoding, and the failed decode leaves the target null.
TEST(XdrPrimitives, StringMaximumHoldsBothWays) {
  char *text = const_cast<char *>("abcdef");
  bool ok = true;
  Encode([&](XDR *x) { return qxrpc_xdr_string(x, &text, 5); }, &ok);
  EXPECT_FALSE(ok);
  char *decoded = nullptr;
  EXPECT_FALSE(Decode({0, 0, 0, 6, 'a', 'b', 'c', 'd', 'e', 'f', 0, 0},
                      [&](XDR *x) { return qxrpc_xdr_string(x, &decoded, 5); }));
  EXPECT_EQ(decoded, nullptr);
  // Into a caller's buffer of maximum + 1 bytes.
  char buffer[6] = "zzzzz";
  // A non-null target makes the decoder write into the caller's storage instead of allocating, so
  // that storage needs maximum + 1 bytes. Here "hi" and its terminator overwrite the first three
  // 'z's.
  char *into = buffer;
  EXPECT_TRUE(Decode({0, 0, 0, 2, 'h', 'i', 0, 0},
                     [&](XDR *x) { return qxrpc_xdr_string(x, &into, 5); }));
  EXPECT_STREQ(buffer, "hi");
}

// Counted bytes send a length word, then the data padded to four. Fixed opaque sends no length, so
// the decoder must be told the size: 5 bytes padded to 8.
TEST(XdrPrimitives, BytesAndOpaque) {
  char data[] = {1, 2, 3};
  char *bytes = data;
  uint32_t count = 3;
  const Bytes counted = {0, 0, 0, 3, 1, 2, 3, 0};
  EXPECT_EQ(Encode([&](XDR *x) { return qxrpc_xdr_bytes(x, &bytes, &count, 16); }), counted);
  char *decoded = nullptr;
  // The count starts at 99, so the check below proves that the decoder wrote it.
  uint32_t decodedCount = 99;
  EXPECT_TRUE(Decode(counted, [&](XDR *x) { return qxrpc_xdr_bytes(x, &decoded, &decodedCount, 16); }));
  ASSERT_EQ(decodedCount, 3u);
  EXPECT_EQ(std::memcmp(decoded, data, 3), 0);
  // Released through the bytes coder, which frees the buffer the decoder allocated.
  qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(qxrpc_xdr_bytes), &decoded);
  // An empty buffer decodes to no allocation at all.
  decoded = nullptr;
  EXPECT_TRUE(Decode({0, 0, 0, 0}, [&](XDR *x) { return qxrpc_xdr_bytes(x, &decoded, &decodedCount, 16); }));
  EXPECT_EQ(decoded, nullptr);
  EXPECT_EQ(decodedCount, 0u);
  // Over the maximum fails.
  EXPECT_FALSE(Decode(counted, [&](XDR *x) { return qxrpc_xdr_bytes(x, &decoded, &decodedCount, 2); }));
  // `decoded` was null before this decode, so this shows that the refused decode allocated
  // nothing.
  EXPECT_EQ(decoded, nullptr);

  char five[] = {'v', 'w', 'x', 'y', 'z'};
  const Bytes fixed = {'v', 'w', 'x', 'y', 'z', 0, 0, 0};
  EXPECT_EQ(Encode([&](XDR *x) { return qxrpc_xdr_opaque(x, five, 5); }), fixed);
  // Opaque decodes into caller storage of the stated size and allocates nothing, so nothing is
  // freed afterwards.
  char back[5] = {};
  EXPECT_TRUE(Decode(fixed, [&](XDR *x) { return qxrpc_xdr_opaque(x, back, 5); }));
  EXPECT_EQ(std::memcmp(back, five, 5), 0);
}

// ---- arrays, vectors, pointers, records -----------------------------------

TEST(XdrPrimitives, ArrayVectorAndPointer) {
  int32_t values[] = {1, -1};
  int32_t *items = values;
  uint32_t count = 2;
  // The element count comes first, then each element through the element coder: 4 + 2 × 4 = 12
  // bytes.
  const Bytes array = {0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Encode([&](XDR *x) {
              return qxrpc_xdr_array(x, reinterpret_cast<char **>(&items), &count, 10, sizeof(int32_t),
                                     reinterpret_cast<xdrproc_t>(qxrpc_xdr_int));
            }),
            array);
  int32_t *decoded = nullptr;
  uint32_t decodedCount = 0;
  // Builds a decoder for one maximum. The inner lambda copies `maximum` because it outlives this
  // call, and it reaches `decoded` and `decodedCount` by reference.
  auto decodeArray = [&](uint32_t maximum) {
    return [&, maximum](XDR *x) {
      return qxrpc_xdr_array(x, reinterpret_cast<char **>(&decoded), &decodedCount, maximum,
                             sizeof(int32_t), reinterpret_cast<xdrproc_t>(qxrpc_xdr_int));
    };
  };
  EXPECT_TRUE(Decode(array, decodeArray(10)));
  ASSERT_EQ(decodedCount, 2u);
  EXPECT_EQ(decoded[0], 1);
  EXPECT_EQ(decoded[1], -1);
  // The decoded array is released with plain free, so this test relies on the decoder allocating
  // it with malloc-compatible storage.
  free(decoded);
  // Reset, so the next check can see whether the failing decode allocated anything.
  decoded = nullptr;
  // Two elements against a maximum of 1 must fail and leave `decoded` null.
  EXPECT_FALSE(Decode(array, decodeArray(1)));
  EXPECT_EQ(decoded, nullptr);

  // A fixed vector of chars: no count, 4 bytes per char.
  char letters[3] = {'a', 'b', 'c'};
  // The element size is 1 (one char in memory), yet each element takes a 4-byte word on the wire,
  // so 3 bytes become 12.
  const Bytes vector = {0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0, 'c'};
  EXPECT_EQ(Encode([&](XDR *x) {
              return qxrpc_xdr_vector(x, letters, 3, 1, reinterpret_cast<xdrproc_t>(qxrpc_xdr_char));
            }),
            vector);
  char back[3] = {};
  EXPECT_TRUE(Decode(vector, [&](XDR *x) {
    return qxrpc_xdr_vector(x, back, 3, 1, reinterpret_cast<xdrproc_t>(qxrpc_xdr_char));
  }));
  EXPECT_EQ(std::memcmp(back, letters, 3), 0);

  // Optional record: a boolean, then the record.
  int32_t seven = 7;
  int32_t *present = &seven;
  int32_t *absent = nullptr;
  // Binds a pointer-coder to one pointer variable so that encode and decode share its shape. The
  // leading word is 1 when a record follows and 0 for null.
  auto pointer = [](int32_t **p) {
    return [p](XDR *x) {
      return qxrpc_xdr_pointer(x, reinterpret_cast<char **>(p), sizeof(int32_t),
                               reinterpret_cast<xdrproc_t>(qxrpc_xdr_int));
    };
  };
  EXPECT_EQ(Encode(pointer(&present)), (Bytes{0, 0, 0, 1, 0, 0, 0, 7}));
  EXPECT_EQ(Encode(pointer(&absent)), (Bytes{0, 0, 0, 0}));
  // The target is null, so the decoder must allocate sizeof(int32_t) bytes for the record, as the
  // non-null check below shows.
  int32_t *back7 = nullptr;
  EXPECT_TRUE(Decode({0, 0, 0, 1, 0, 0, 0, 7}, pointer(&back7)));
  ASSERT_NE(back7, nullptr);
  EXPECT_EQ(*back7, 7);
  // qxrpc_xdr_free needs a coder for the pointer itself. Unary + turns the capture-free lambda
  // into a function pointer that can be cast. The free must release the record and reset back7.
  qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(+[](XDR *x, int32_t **p) {
                   return qxrpc_xdr_pointer(x, reinterpret_cast<char **>(p), sizeof(int32_t),
                                            reinterpret_cast<xdrproc_t>(qxrpc_xdr_int));
                 }),
                 &back7);
  EXPECT_EQ(back7, nullptr);
}

// A small record of the kind the kit's codecs build from the primitives.
struct Sample {
  // Coded by qxrpc_xdr_u_long, so it is 4 bytes on the wire.
  uint32_t id;
  char *name;
  uint32_t count;
  // `count` is the number of entries in `labels`; the array coder reads or writes both together.
  char **labels;
};

// Adapts the string coder to the element-coder signature, with no maximum per label.
bool_t XdrLabel(XDR *x, char **label) { return qxrpc_xdr_string(x, label, QXRPC_NO_MAXIMUM); }

// The && chain stops at the first failing field, so later fields are never visited after a
// failure. The name is capped at 255 bytes; the label count has no cap.
bool_t XdrSample(XDR *x, Sample *s) {
  return qxrpc_xdr_u_long(x, &s->id) && qxrpc_xdr_string(x, &s->name, 255) &&
         qxrpc_xdr_array(x, reinterpret_cast<char **>(&s->labels), &s->count, QXRPC_NO_MAXIMUM,
                         sizeof(char *), reinterpret_cast<xdrproc_t>(XdrLabel));
}

const Bytes kSampleWire = {
    0x00, 0x00, 0x01, 0x2C,               // id 300
    0, 0, 0, 3, 'a', 'b', 'c', 0,         // name "abc"
    0, 0, 0, 2,                           // two labels
    0, 0, 0, 1, 'x', 0, 0, 0,             // "x"
    0, 0, 0, 0,                           // "" (was null)
};

// Encoding, sizing and decoding must agree: qxrpc_xdr_sizeof must report the same 28 bytes the
// encoder writes (4 + 8 + 4 + 8 + 4).
TEST(XdrPrimitives, RecordBytesSizeAndFree) {
  char *labels[] = {const_cast<char *>("x"), nullptr};
  Sample sample{300, const_cast<char *>("abc"), 2, labels};
  EXPECT_EQ(Encode([&](XDR *x) { return XdrSample(x, &sample); }), kSampleWire);
  EXPECT_EQ(qxrpc_xdr_sizeof(nullptr, reinterpret_cast<xdrproc_t>(XdrSample), &sample),
            kSampleWire.size());

  // Zero-initialised, so name and labels start null and the decoder allocates both.
  Sample back{};
  ASSERT_TRUE(Decode(kSampleWire, [&](XDR *x) { return XdrSample(x, &back); }));
  EXPECT_EQ(back.id, 300u);
  EXPECT_STREQ(back.name, "abc");
  ASSERT_EQ(back.count, 2u);
  EXPECT_STREQ(back.labels[0], "x");
  // The null label comes back as an empty string, not as null: the encoding does not carry the
  // difference.
  EXPECT_STREQ(back.labels[1], "");
  // Frees what was decoded (LeakSanitizer checks), not the record itself.
  qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(XdrSample), &back);
  EXPECT_EQ(back.name, nullptr);
  EXPECT_EQ(back.labels, nullptr);
}

// ---- hostile lengths ------------------------------------------------------

TEST(XdrHostileInput, ClaimedLengthsAreCheckedBeforeAnythingIsReserved) {
  // The element coder must be a plain function pointer and so cannot capture. It reaches this
  // counter through a static pointer set here instead.
  int elementCalls = 0;
  static int *calls = nullptr;
  calls = &elementCalls;
  auto countingElement = +[](XDR *x, char *item) -> bool_t {
    ++*calls;
    // Any call here means the decoder began on elements before checking the claimed total.
    return qxrpc_xdr_opaque(x, item, 16);
  };
  struct Case {
    const char *name;
    Bytes wire;
    uint32_t elementSize;
  };
  // Each claim dwarfs the bytes that follow it. 0x0FFFFFFF × 16 is just under 4 GiB, 0xFFFFFFFF ×
  // 16 overflows 32 bits, and 0x03000000 × 64 is 3 GiB.
  const Case arrays[] = {
      {"0x0FFFFFFF elements", {0x0F, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, 16},
      {"0xFFFFFFFF elements", {0xFF, 0xFF, 0xFF, 0xFF}, 16},
      // Under the element cap, but 3 GiB in all.
      {"0x03000000 elements of 64 bytes", {0x03, 0x00, 0x00, 0x00}, 64},
  };
  for (const Case &c : arrays) {
    SCOPED_TRACE(c.name);
    char *items = nullptr;
    uint32_t count = 0;
    EXPECT_FALSE(Decode(c.wire, [&](XDR *x) {
      return qxrpc_xdr_array(x, &items, &count, QXRPC_NO_MAXIMUM, c.elementSize,
                             reinterpret_cast<xdrproc_t>(countingElement));
    }));
    EXPECT_EQ(items, nullptr);
    EXPECT_EQ(count, 0u);
    // All three must stay untouched: nothing allocated, no count written, no element decoded.
    EXPECT_EQ(elementCalls, 0);
  }
  // The same kind of claims for counted text, about 4 GiB and 2 GiB with only 4 bytes present. The
  // element size field is unused here.
  const Case texts[] = {
      {"0xFFFFFFFF bytes", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}, 1},
      {"0x7FFFFFF0 bytes", {0x7F, 0xFF, 0xFF, 0xF0, 'a', 'b', 'c', 'd'}, 1},
  };
  for (const Case &c : texts) {
    SCOPED_TRACE(c.name);
    char *text = nullptr;
    char *bytes = nullptr;
    uint32_t size = 0;
    // The string coder and the bytes coder must both refuse and leave their targets null.
    EXPECT_FALSE(Decode(c.wire, [&](XDR *x) { return qxrpc_xdr_string(x, &text, QXRPC_NO_MAXIMUM); }));
    EXPECT_FALSE(Decode(c.wire, [&](XDR *x) { return qxrpc_xdr_bytes(x, &bytes, &size, QXRPC_NO_MAXIMUM); }));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(bytes, nullptr);
  }
}

TEST(XdrHostileInput, LengthsWithinTheCapsReserveOnlyWhatArrives) {
  // Claims that pass the caps but far exceed the data: with the 64 MiB
  // allocation limit above, reserving the claim would abort the test.
  char *text = nullptr;
  // About 1 GiB is claimed (0x3FFFFFF0) and 4 bytes are present. The decode must fail on the
  // missing data without reserving the claim.
  EXPECT_FALSE(Decode({0x3F, 0xFF, 0xFF, 0xF0, 'a', 'b', 'c', 'd'},
                      [&](XDR *x) { return qxrpc_xdr_string(x, &text, QXRPC_NO_MAXIMUM); }));
  EXPECT_EQ(text, nullptr);
  char *items = nullptr;
  uint32_t count = 0;
  // 0x03FFFFFF elements of 8 bytes is about 512 MiB claimed, with only two ints of data present.
  EXPECT_FALSE(Decode({0x03, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 2},
                      [&](XDR *x) {
                        return qxrpc_xdr_array(x, &items, &count, QXRPC_NO_MAXIMUM, 8,
                                               reinterpret_cast<xdrproc_t>(qxrpc_xdr_int));
                      }));
  EXPECT_EQ(items, nullptr);
}

TEST(XdrHostileInput, FailedDecodeFreesWhatItAllocated) {
  // Three labels claimed, two arrive, the third is cut short: the decoded
  // strings and the array are released (LeakSanitizer checks), and the
  // record is left empty, so a later free is harmless.
  const Bytes wire = {0, 0, 0, 7,                      // id
                       0, 0, 0, 3, 'a', 'b', 'c', 0,    // name "abc"
                       0, 0, 0, 3,                      // three labels
                       0, 0, 0, 2, 'p', 'q', 0, 0,      // "pq"
                       0, 0, 0, 1, 'r', 0, 0, 0,        // "r"
                       0, 0, 0, 9, 's', 't'};           // cut short
  // Zeroed, so the decode and the free below start from null pointers and a zero count.
  Sample back{};
  EXPECT_FALSE(Decode(wire, [&](XDR *x) { return XdrSample(x, &back); }));
  EXPECT_EQ(back.labels, nullptr);
  EXPECT_EQ(back.count, 0u);
  // Freeing the partly decoded record through the same coder releases whatever it still holds, the
  // name included, and must leave the name null.
  qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(XdrSample), &back);
  EXPECT_EQ(back.name, nullptr);

  // A string cut short.
  char *text = nullptr;
  // Nine bytes claimed, four arrive: the string must fail and nothing may remain allocated.
  EXPECT_FALSE(Decode({0, 0, 0, 9, 'a', 'b', 'c', 'd'},
                      [&](XDR *x) { return qxrpc_xdr_string(x, &text, QXRPC_NO_MAXIMUM); }));
  EXPECT_EQ(text, nullptr);
}

TEST(XdrHostileInput, LargeGenuineDataStillDecodes) {
  // A string and an array that arrive in many read steps.
  const size_t size = 300000;
  std::string big(size, 'q');
  Bytes wire;
  wire.reserve(size + 8);
  wire.insert(wire.end(), {0x00, 0x04, 0x93, 0xE0});  // 300000
  wire.insert(wire.end(), big.begin(), big.end());
  char *text = nullptr;
  // The decoder allocates the 300000-byte string, which is released with plain free below.
  ASSERT_TRUE(Decode(wire, [&](XDR *x) { return qxrpc_xdr_string(x, &text, QXRPC_NO_MAXIMUM); }));
  EXPECT_EQ(std::string(text), big);
  free(text);

  const uint32_t n = 50000;
  Bytes array = {0x00, 0x00, 0xC3, 0x50};  // 50000
  // Each element holds its own index, big-endian, so any dropped, repeated or misplaced element
  // shows up at its index.
  for (uint32_t i = 0; i < n; ++i) {
    array.insert(array.end(), {static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
                               static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
  }
  uint32_t *items = nullptr;
  uint32_t count = 0;
  ASSERT_TRUE(Decode(array, [&](XDR *x) {
    return qxrpc_xdr_array(x, reinterpret_cast<char **>(&items), &count, QXRPC_NO_MAXIMUM,
                           sizeof(uint32_t), reinterpret_cast<xdrproc_t>(qxrpc_xdr_u_int));
  }));
  ASSERT_EQ(count, n);
  // ASSERT stops at the first mismatch instead of reporting up to 50000 failures.
  for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(items[i], i);
  free(items);
}

}  // namespace
