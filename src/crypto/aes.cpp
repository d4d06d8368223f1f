// AES key schedule and inverse cipher. The S-boxes and the one inverse round table are computed at
// compile time from GF(2^8) arithmetic, so the source carries no opaque constants and the binary 1.5 KiB
// of tables. State bytes are held in little-endian column words: row r of a column is its byte r.
#include "crypto/aes.h"

#include <array>
#include <utility>

#include "crypto/byte_order.h"
#include "crypto/secure_zero.h"

namespace kvr {
namespace {

using crypto_bytes::LoadLe32;
using crypto_bytes::Rotl32;
using crypto_bytes::Rotr32;
using crypto_bytes::StoreLe32;

constexpr uint8_t kReductionPolynomial = 0x1B;  // x^8 + x^4 + x^3 + x + 1 without the x^8 term
constexpr uint8_t kAffineConstant = 0x63;
constexpr size_t kColumns = 4;
constexpr size_t kTableSize = 256;

constexpr uint8_t TimesX(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? kReductionPolynomial : 0)); }

constexpr uint8_t GfMultiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  for (; b != 0; b >>= 1, a = TimesX(a)) {
    if (b & 1) product ^= a;
  }
  return product;
}

struct SubstitutionBoxes {
  std::array<uint8_t, kTableSize> forward{};
  std::array<uint8_t, kTableSize> inverse{};
};

constexpr uint8_t Rotl8(uint8_t v, unsigned n) { return uint8_t((v << n) | (v >> (8 - n))); }

// Multiplicative inverse through powers of the generator 3, then the affine map of the standard.
constexpr SubstitutionBoxes MakeSubstitutionBoxes() {
  std::array<uint8_t, kTableSize> power{};
  std::array<uint8_t, kTableSize> logarithm{};
  uint8_t value = 1;
  for (size_t i = 0; i < kTableSize - 1; ++i) {
    power[i] = value;
    logarithm[value] = uint8_t(i);
    value ^= TimesX(value);
  }
  SubstitutionBoxes boxes;
  for (size_t x = 0; x < kTableSize; ++x) {
    const uint8_t inverse = x == 0 ? 0 : power[(kTableSize - 1 - logarithm[x]) % (kTableSize - 1)];
    const uint8_t s = uint8_t(inverse ^ Rotl8(inverse, 1) ^ Rotl8(inverse, 2) ^ Rotl8(inverse, 3) ^
                              Rotl8(inverse, 4) ^ kAffineConstant);
    boxes.forward[x] = s;
    boxes.inverse[s] = uint8_t(x);
  }
  return boxes;
}

constexpr SubstitutionBoxes kBoxes = MakeSubstitutionBoxes();

// The inverse MixColumns column of a byte at row 0: (0e, 09, 0d, 0b) times the byte. A byte at row r
// contributes the same column rotated by r bytes.
constexpr uint32_t InverseMixColumn(uint8_t b) {
  return uint32_t(GfMultiply(b, 0x0E)) | uint32_t(GfMultiply(b, 0x09)) << 8 |
         uint32_t(GfMultiply(b, 0x0D)) << 16 | uint32_t(GfMultiply(b, 0x0B)) << 24;
}

// One inverse round for a byte at row 0: inverse S-box, then inverse MixColumns.
constexpr std::array<uint32_t, kTableSize> MakeInverseRoundTable() {
  std::array<uint32_t, kTableSize> table{};
  for (size_t x = 0; x < kTableSize; ++x) table[x] = InverseMixColumn(kBoxes.inverse[x]);
  return table;
}

constexpr std::array<uint32_t, kTableSize> kInverseRound = MakeInverseRoundTable();

inline uint8_t Byte(uint32_t word, unsigned row) { return uint8_t(word >> (8 * row)); }

uint32_t SubWord(uint32_t word) {
  uint32_t result = 0;
  for (unsigned row = 0; row < 4; ++row) result |= uint32_t(kBoxes.forward[Byte(word, row)]) << (8 * row);
  return result;
}

// Inverse MixColumns of a whole word: the round table applied to S-box outputs undoes the inverse S-box.
uint32_t InverseMixWord(uint32_t word) {
  uint32_t result = 0;
  for (unsigned row = 0; row < 4; ++row) result ^= Rotl32(kInverseRound[kBoxes.forward[Byte(word, row)]], 8 * row);
  return result;
}

void ExpandKey(uint32_t* words, const uint8_t* key, size_t keyWords, size_t totalWords) {
  for (size_t i = 0; i < keyWords; ++i) words[i] = LoadLe32(key + 4 * i);
  uint8_t roundConstant = 1;
  for (size_t i = keyWords; i < totalWords; ++i) {
    uint32_t temp = words[i - 1];
    if (i % keyWords == 0) {
      temp = SubWord(Rotr32(temp, 8)) ^ roundConstant;
      roundConstant = TimesX(roundConstant);
    } else if (keyWords > 6 && i % keyWords == 4) {
      temp = SubWord(temp);
    }
    words[i] = words[i - keyWords] ^ temp;
  }
}

// Turns an encryption schedule into the decryption schedule of the equivalent inverse cipher: round
// keys in reverse order, the inner ones passed through inverse MixColumns.
void InvertSchedule(uint32_t* words, size_t rounds) {
  for (size_t low = 0, high = rounds; low < high; ++low, --high) {
    for (size_t c = 0; c < kColumns; ++c) std::swap(words[kColumns * low + c], words[kColumns * high + c]);
  }
  for (size_t i = kColumns; i < kColumns * rounds; ++i) words[i] = InverseMixWord(words[i]);
}

// One output column of an inner round from the columns that supply its rows 0 to 3.
inline uint32_t InverseRoundColumn(uint32_t row0, uint32_t row1, uint32_t row2, uint32_t row3, uint32_t key) {
  return kInverseRound[Byte(row0, 0)] ^ Rotl32(kInverseRound[Byte(row1, 1)], 8) ^
         Rotl32(kInverseRound[Byte(row2, 2)], 16) ^ Rotl32(kInverseRound[Byte(row3, 3)], 24) ^ key;
}

// The last round has no MixColumns: the inverse S-box alone.
inline uint32_t LastRoundColumn(uint32_t row0, uint32_t row1, uint32_t row2, uint32_t row3, uint32_t key) {
  return (uint32_t(kBoxes.inverse[Byte(row0, 0)]) | uint32_t(kBoxes.inverse[Byte(row1, 1)]) << 8 |
          uint32_t(kBoxes.inverse[Byte(row2, 2)]) << 16 | uint32_t(kBoxes.inverse[Byte(row3, 3)]) << 24) ^ key;
}

}  // namespace

bool AesSetKey(AesSchedule& schedule, const uint8_t* key, size_t keyLength, AesDirection direction) {
  SecureZero(&schedule, sizeof schedule);
  if (keyLength != kAes128KeySize && keyLength != kAes192KeySize && keyLength != kAes256KeySize) return false;
  const size_t keyWords = keyLength / sizeof(uint32_t);
  const size_t rounds = keyWords + 6;  // 10, 12 or 14
  ExpandKey(schedule.roundKeys, key, keyWords, kColumns * (rounds + 1));
  if (direction == AesDirection::kDecrypt) InvertSchedule(schedule.roundKeys, rounds);
  schedule.rounds = uint32_t(rounds);
  schedule.direction = direction;
  return true;
}

void AesDecryptBlock(const uint8_t* input, uint8_t* output, const AesSchedule& schedule) {
  if (schedule.direction != AesDirection::kDecrypt) return;
  const uint32_t* key = schedule.roundKeys;
  uint32_t s0 = LoadLe32(input) ^ key[0];
  uint32_t s1 = LoadLe32(input + 4) ^ key[1];
  uint32_t s2 = LoadLe32(input + 8) ^ key[2];
  uint32_t s3 = LoadLe32(input + 12) ^ key[3];
  // Inverse ShiftRows moves row r of column c to column c + r, so output column c takes row r from
  // column c - r.
  for (uint32_t round = 1; round < schedule.rounds; ++round) {
    key += kColumns;
    const uint32_t t0 = InverseRoundColumn(s0, s3, s2, s1, key[0]);
    const uint32_t t1 = InverseRoundColumn(s1, s0, s3, s2, key[1]);
    const uint32_t t2 = InverseRoundColumn(s2, s1, s0, s3, key[2]);
    s3 = InverseRoundColumn(s3, s2, s1, s0, key[3]);
    s0 = t0;
    s1 = t1;
    s2 = t2;
  }
  key += kColumns;
  StoreLe32(output, LastRoundColumn(s0, s3, s2, s1, key[0]));
  StoreLe32(output + 4, LastRoundColumn(s1, s0, s3, s2, key[1]));
  StoreLe32(output + 8, LastRoundColumn(s2, s1, s0, s3, key[2]));
  StoreLe32(output + 12, LastRoundColumn(s3, s2, s1, s0, key[3]));
}

}  // namespace kvr
