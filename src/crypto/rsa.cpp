// RSA public decryption: bounds first (key size, input length, input below the modulus), then the
// exponentiation, then the padding check. Every intermediate number is wiped whatever the outcome.
#include "crypto/rsa.h"

#include <cstring>

#include "crypto/big_number.h"
#include "crypto/secure_zero.h"

namespace kvr {
namespace {

constexpr uint8_t kBlockTypeOne = 0x01;
constexpr uint8_t kPaddingByte = 0xFF;
constexpr size_t kMinPaddingBytes = 8;
constexpr size_t kPaddingStart = 2;  // after the 00 01 that begins the block

// Where the data starts after 00 01 FF..FF 00 in `block` of `length` bytes, or 0 when the padding is wrong.
size_t DataStart(const uint8_t* block, size_t length) {
  if (length < kPaddingStart + kMinPaddingBytes + 1 || block[0] != 0 || block[1] != kBlockTypeOne) return 0;
  size_t at = kPaddingStart;
  while (at < length && block[at] == kPaddingByte) ++at;
  if (at == length || block[at] != 0 || at - kPaddingStart < kMinPaddingBytes) return 0;
  return at + 1;
}

struct Numbers {
  BigNumber input;
  BigNumber modulus;
  BigNumber exponent;
  BigNumber result;
  uint8_t block[kRsaMaxBytes];
};

int Decrypt(Numbers& n, uint8_t (&output)[kRsaMaxBytes], size_t& outLength, const uint8_t* input,
            size_t inputLength, const RsaPublicKey& key) {
  if (key.bits == 0 || key.bits > kRsaMaxModulusBits) return kRsaBadLength;
  const size_t k = (size_t(key.bits) + 7) / 8;
  if (inputLength > k) return kRsaBadLength;
  BigFromBytes(n.input, input, inputLength);
  BigFromBytes(n.modulus, key.modulus, kRsaMaxBytes);
  BigFromBytes(n.exponent, key.exponent, kRsaMaxBytes);
  if (BigCompare(n.input, n.modulus) >= 0) return kRsaBadData;
  BigModularPower(n.result, n.input, n.exponent, n.modulus);
  if (!BigToBytes(n.result, n.block, k)) return kRsaBadLength;
  const size_t start = DataStart(n.block, k);
  if (start == 0) return kRsaBadData;
  outLength = k - start;
  std::memcpy(output, n.block + start, outLength);
  return kRsaOk;
}

}  // namespace

RsaPublicKey RsaKeyFromRecord(const uint8_t* record) {
  RsaPublicKey key;
  key.bits = uint16_t(record[0] | record[1] << 8);
  std::memcpy(key.modulus, record + 2, kRsaMaxBytes);
  std::memcpy(key.exponent, record + 2 + kRsaMaxBytes, kRsaMaxBytes);
  return key;
}

int RsaPublicDecrypt(uint8_t (&output)[kRsaMaxBytes], size_t& outLength, const uint8_t* input, size_t inputLength,
                     const RsaPublicKey& key) {
  outLength = 0;
  Numbers numbers;
  const int code = Decrypt(numbers, output, outLength, input, inputLength, key);
  SecureZero(&numbers, sizeof numbers);
  return code;
}

}  // namespace kvr
