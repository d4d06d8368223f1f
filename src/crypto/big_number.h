// Fixed-size unsigned multi-precision numbers on 32-bit digits for the RSA public operation: big-endian
// byte conversion, comparison and modular exponentiation. 33 digits hold a 1024-bit modulus with room to
// spare; nothing is allocated, and the working numbers are wiped before returning.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

inline constexpr size_t kBigDigits = 33;
inline constexpr size_t kBigMaxBytes = 4 * kBigDigits;

struct BigNumber {
  uint32_t digit[kBigDigits];  // least significant first
};

// Reads a big-endian number of up to kBigMaxBytes bytes (leading bytes beyond that must be zero to
// keep the value; they are ignored).
void BigFromBytes(BigNumber& number, const uint8_t* bytes, size_t length);

// Writes the number as exactly `length` big-endian bytes; false when it does not fit (bytes then
// unspecified).
bool BigToBytes(const BigNumber& number, uint8_t* bytes, size_t length);

// -1, 0 or 1 as a is below, equal to or above b.
int BigCompare(const BigNumber& a, const BigNumber& b);

// result = base ^ exponent mod modulus. Needs a non-zero modulus and a base below it; otherwise the
// result is zero.
void BigModularPower(BigNumber& result, const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus);

}  // namespace kvr
