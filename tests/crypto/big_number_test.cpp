// Multi-precision arithmetic: modular exponentiation against OpenSSL's BN_mod_exp on random and on
// digit-pattern numbers (zeros, all-ones and top-bit digits reach the rare corrections of the long
// division), and the byte conversions' length checks.
#include "crypto/big_number.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include "crypto_test_support.h"

namespace kvr {
namespace {

using crypto_test::Bytes;
using crypto_test::ToHex;

// 128 bytes is 1024 bits, the width every result is written out at on both sides, so the two hex
// texts can be compared directly.
constexpr size_t kModulusBytes = 128;

BigNumber FromBytes(const Bytes& bytes) {
  BigNumber number;
  BigFromBytes(number, bytes.data(), bytes.size());
  return number;
}

// BN_bn2binpad writes big-endian, zero-padded bytes, so the comparison also requires BigToBytes to
// lay out its bytes the same way.
Bytes ToBytes(const BigNumber& number) {
  Bytes bytes(kModulusBytes);
  EXPECT_TRUE(BigToBytes(number, bytes.data(), bytes.size()));
  return bytes;
}

// Numbers whose digits are drawn from a few edge values or at random.
Bytes PatternNumber(crypto_test::RandomBytes& random, size_t length) {
  static constexpr uint8_t kEdgeBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
  Bytes bytes = random.Get(length);
  for (size_t i = 0; i < length; i += 4) {
    // Between is inclusive, so pick runs from 0 to 5; the value 5 leaves that run of four bytes
    // random, and the others fill it with one edge byte.
    const size_t pick = random.Between(0, 5);
    for (size_t j = i; j < i + 4 && j < length && pick < 5; ++j) bytes[j] = kEdgeBytes[pick];
  }
  return bytes;
}

Bytes OpensslPower(const Bytes& base, const Bytes& exponent, const Bytes& modulus) {
  BN_CTX* context = BN_CTX_new();
  BIGNUM* b = BN_bin2bn(base.data(), int(base.size()), nullptr);
  BIGNUM* e = BN_bin2bn(exponent.data(), int(exponent.size()), nullptr);
  BIGNUM* m = BN_bin2bn(modulus.data(), int(modulus.size()), nullptr);
  BIGNUM* r = BN_new();
  EXPECT_EQ(BN_mod_exp(r, b, e, m, context), 1);
  Bytes result(kModulusBytes);
  BN_bn2binpad(r, result.data(), int(result.size()));
  for (BIGNUM* n : {b, e, m, r}) BN_free(n);
  BN_CTX_free(context);
  return result;
}

TEST(BigNumber, ModularPowerAgreesWithOpenssl) {
  crypto_test::RandomBytes random(0xB16);
  constexpr int kCases = 1000;
  for (int i = 0; i < kCases; ++i) {
    const bool pattern = i % 2 == 1;
    const size_t modulusLength = random.Between(1, kModulusBytes);
    Bytes modulus = pattern ? PatternNumber(random, modulusLength) : random.Get(modulusLength);
    // A non-zero top byte keeps the modulus non-zero and of its full length.
    if (modulus[0] == 0) modulus[0] = 1;
    Bytes base = pattern ? PatternNumber(random, modulusLength) : random.Get(modulusLength);
    // Base and modulus have the same length, so a base top byte below the modulus's keeps the
    // whole base below it. For example, a modulus top byte of 0x05 and a base top byte of 0xFE
    // give 0xFE % 5 = 4.
    base[0] = uint8_t(base[0] % modulus[0]);  // below the modulus
    // A length of 0 gives an empty exponent, which covers raising to the power 0.
    const size_t exponentLength = random.Between(0, kModulusBytes);
    const Bytes exponent = pattern ? PatternNumber(random, exponentLength) : random.Get(exponentLength);

    BigNumber result;
    BigModularPower(result, FromBytes(base), FromBytes(exponent), FromBytes(modulus));
    ASSERT_EQ(ToHex(ToBytes(result)), ToHex(OpensslPower(base, exponent, modulus)))
        << "base " << ToHex(base) << "\nexponent " << ToHex(exponent) << "\nmodulus " << ToHex(modulus);
  }
}

TEST(BigNumber, ModularPowerEdgeCases) {
  struct Case {
    const char* name;
    Bytes base, exponent, modulus;
    uint32_t expected;
  };
  const Case cases[] = {
      {"anything mod 1", {0}, {5}, {1}, 0},
      {"x^0 is 1", {7}, {}, {11}, 1},
      {"0^e is 0", {0}, {3}, {11}, 0},
      {"3^4 mod 7", {3}, {4}, {7}, 4},
      {"base not below modulus gives 0", {11}, {1}, {11}, 0},
      {"zero modulus gives 0", {3}, {1}, {0}, 0},
  };
  for (const Case& c : cases) {
    BigNumber result;
    BigModularPower(result, FromBytes(c.base), FromBytes(c.exponent), FromBytes(c.modulus));
    // Every expected value fits in the lowest digit, so checking that the next digit is zero
    // catches any stray high part.
    EXPECT_EQ(result.digit[0], c.expected) << c.name;
    EXPECT_EQ(result.digit[1], 0u) << c.name;
  }
}

TEST(BigNumber, ToBytesRefusesNumbersThatDoNotFit) {
  Bytes bytes(kModulusBytes, 0);
  bytes[0] = 0x01;
  // The top byte 0x01 sits above 127 further bytes, so the highest set bit is bit 1016, making
  // 1017 bits.
  const BigNumber number = FromBytes(bytes);  // 1017 bits
  Bytes out(kModulusBytes);
  EXPECT_TRUE(BigToBytes(number, out.data(), kModulusBytes));
  EXPECT_EQ(out, bytes);
  // One byte short of the number's length must be refused.
  EXPECT_FALSE(BigToBytes(number, out.data(), kModulusBytes - 1));
  BigNumber zero{};
  // Zero needs no bytes at all, so a zero-length buffer is accepted.
  EXPECT_TRUE(BigToBytes(zero, out.data(), 0));
}

}  // namespace
}  // namespace kvr
