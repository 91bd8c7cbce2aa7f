// Constant tables of the text scrambler (values in scrambler_tables.cpp).
#ifndef QX_CRYPTO_SCRAMBLER_TABLES_H
#define QX_CRYPTO_SCRAMBLER_TABLES_H

#include <cstdint>

namespace qx {
namespace crypto {

constexpr int kScramblePadRowCount = 11;
constexpr int kScramblePadRowSize = 31;  // 30 pad characters and a zero byte
constexpr int kScrambleRowNumberCount = 42;
constexpr int kScrambleSubstitutionRows = 7;
constexpr int kScramblePermutationRows = 8;

extern const char kScramblePadRows[kScramblePadRowCount][kScramblePadRowSize];
extern const int16_t kScrambleRowNumbers[kScrambleRowNumberCount];
extern const uint8_t kScrambleSubstitution[kScrambleSubstitutionRows][95];
extern const int16_t kScramblePermutation[kScramblePermutationRows][30];

}  // namespace crypto
}  // namespace qx

#endif
