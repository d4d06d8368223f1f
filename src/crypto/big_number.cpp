// Schoolbook multiplication and Knuth's long division (algorithm D, remainder only) on 32-bit digits,
// and left-to-right square-and-multiply. Speed matters little: a signature check runs two
// exponentiations with small public exponents.
#include "crypto/big_number.h"

#include <bit>

#include "crypto/secure_zero.h"

namespace kvr {
namespace {

constexpr unsigned kDigitBits = 32;
constexpr uint64_t kDigitMask = 0xFFFFFFFFu;
constexpr uint64_t kBase = uint64_t(1) << kDigitBits;
constexpr size_t kProductDigits = 2 * kBigDigits;

size_t SignificantDigits(const uint32_t* digits, size_t count) {
  while (count > 0 && digits[count - 1] == 0) --count;
  return count;
}

// Everything an exponentiation computes on its way, kept together so that one wipe clears it.
struct Workspace {
  uint32_t product[kProductDigits];
  uint32_t dividend[kProductDigits + 1];  // the product shifted left to normalise the divisor
  uint32_t divisor[kBigDigits];           // the modulus shifted left until its top bit is set
  BigNumber accumulator;
};

void Multiply(uint32_t* product, const uint32_t* a, const uint32_t* b, size_t n) {
  for (size_t i = 0; i < 2 * n; ++i) product[i] = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < n; ++j) {
      carry += uint64_t(a[i]) * b[j] + product[i + j];
      product[i + j] = uint32_t(carry);
      carry >>= kDigitBits;
    }
    product[i + n] = uint32_t(carry);
  }
}

// remainder (n digits) = product (2n digits) mod the normalised divisor; `shift` is how far the divisor
// was moved left. Algorithm D: estimate each quotient digit from the top two digits, correct it at most
// twice, multiply and subtract, and add back in the rare case the estimate was still one too large.
void Reduce(uint32_t* remainder, Workspace& w, size_t n, unsigned shift) {
  const size_t length = 2 * n;
  const uint32_t* v = w.divisor;
  uint32_t* u = w.dividend;
  u[length] = shift == 0 ? 0 : w.product[length - 1] >> (kDigitBits - shift);
  for (size_t i = length; i-- > 0;) {
    const uint32_t low = i > 0 && shift != 0 ? w.product[i - 1] >> (kDigitBits - shift) : 0;
    u[i] = (w.product[i] << shift) | low;
  }
  if (n == 1) {
    uint64_t rest = 0;
    for (size_t i = length + 1; i-- > 0;) rest = ((rest << kDigitBits) | u[i]) % v[0];
    remainder[0] = uint32_t(rest) >> shift;
    return;
  }
  for (size_t j = length - n + 1; j-- > 0;) {
    const uint64_t top = (uint64_t(u[j + n]) << kDigitBits) | u[j + n - 1];
    uint64_t qhat = top / v[n - 1];
    uint64_t rhat = top % v[n - 1];
    while (qhat >= kBase || qhat * v[n - 2] > ((rhat << kDigitBits) | u[j + n - 2])) {
      --qhat;
      rhat += v[n - 1];
      if (rhat >= kBase) break;
    }
    int64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t p = qhat * v[i];
      const int64_t t = int64_t(u[i + j]) - borrow - int64_t(p & kDigitMask);
      u[i + j] = uint32_t(t);
      borrow = int64_t(p >> kDigitBits) - (t >> kDigitBits);
    }
    const int64_t t = int64_t(u[j + n]) - borrow;
    u[j + n] = uint32_t(t);
    if (t < 0) {
      uint64_t carry = 0;
      for (size_t i = 0; i < n; ++i) {
        carry += uint64_t(u[i + j]) + v[i];
        u[i + j] = uint32_t(carry);
        carry >>= kDigitBits;
      }
      u[j + n] = uint32_t(u[j + n] + carry);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const uint32_t high = i + 1 < n && shift != 0 ? u[i + 1] << (kDigitBits - shift) : 0;
    remainder[i] = (u[i] >> shift) | high;
  }
}

// target = a * b mod modulus, all below the modulus of n digits.
void MultiplyModulo(uint32_t* target, const uint32_t* a, const uint32_t* b, Workspace& w, size_t n, unsigned shift) {
  Multiply(w.product, a, b, n);
  Reduce(target, w, n, shift);
}

}  // namespace

void BigFromBytes(BigNumber& number, const uint8_t* bytes, size_t length) {
  number = BigNumber{};
  for (size_t i = 0; i < length && i < kBigMaxBytes; ++i) {
    number.digit[i / 4] |= uint32_t(bytes[length - 1 - i]) << (8 * (i % 4));
  }
}

bool BigToBytes(const BigNumber& number, uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    bytes[length - 1 - i] = i < kBigMaxBytes ? uint8_t(number.digit[i / 4] >> (8 * (i % 4))) : 0;
  }
  const size_t digits = SignificantDigits(number.digit, kBigDigits);
  const size_t bits = digits == 0 ? 0 : kDigitBits * (digits - 1) + std::bit_width(number.digit[digits - 1]);
  return bits <= 8 * length;
}

int BigCompare(const BigNumber& a, const BigNumber& b) {
  for (size_t i = kBigDigits; i-- > 0;) {
    if (a.digit[i] != b.digit[i]) return a.digit[i] < b.digit[i] ? -1 : 1;
  }
  return 0;
}

void BigModularPower(BigNumber& result, const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus) {
  result = BigNumber{};
  const size_t n = SignificantDigits(modulus.digit, kBigDigits);
  if (n == 0 || BigCompare(base, modulus) >= 0) return;
  Workspace w{};
  const unsigned shift = unsigned(std::countl_zero(modulus.digit[n - 1]));
  for (size_t i = 0; i < n; ++i) {
    const uint32_t low = i > 0 && shift != 0 ? modulus.digit[i - 1] >> (kDigitBits - shift) : 0;
    w.divisor[i] = (modulus.digit[i] << shift) | low;
  }
  // Start from 1 mod modulus (0 when the modulus is 1).
  uint32_t* acc = w.accumulator.digit;
  acc[0] = n == 1 && modulus.digit[0] == 1 ? 0 : 1;
  const size_t exponentDigits = SignificantDigits(exponent.digit, kBigDigits);
  for (size_t d = exponentDigits; d-- > 0;) {
    for (unsigned bit = kDigitBits; bit-- > 0;) {
      MultiplyModulo(acc, acc, acc, w, n, shift);
      if ((exponent.digit[d] >> bit) & 1) MultiplyModulo(acc, acc, base.digit, w, n, shift);
    }
  }
  result = w.accumulator;
  SecureZero(&w, sizeof w);
}

}  // namespace kvr
