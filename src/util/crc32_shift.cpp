// The register update is linear over GF(2) once the data is fixed, so feeding zeros is a 32x32 bit
// matrix; its powers of two are squared up as needed.
#include "util/crc32_shift.h"

#include <array>

#include "util/crc32.h"

namespace kvr {

namespace {

using Matrix = std::array<uint32_t, 32>;  // column i: the image of bit i

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr unsigned kBitsPerByte = 8;

uint32_t Times(const Matrix& m, uint32_t v) {
  uint32_t sum = 0;
  for (unsigned i = 0; v != 0; ++i, v >>= 1)
    if (v & 1) sum ^= m[i];
  return sum;
}

Matrix Square(const Matrix& m) {
  Matrix out{};
  for (unsigned i = 0; i < out.size(); ++i) out[i] = Times(m, m[i]);
  return out;
}

}  // namespace

uint32_t ShiftCrc32(uint32_t crc, uint64_t count) {
  Matrix step{};  // one zero bit
  step[0] = kPolynomial;
  for (unsigned i = 1; i < step.size(); ++i) step[i] = 1u << (i - 1);
  for (unsigned k = 1; k < kBitsPerByte; k <<= 1) step = Square(step);  // one zero byte
  for (; count != 0; count >>= 1) {
    if (count & 1) crc = Times(step, crc);
    step = Square(step);
  }
  return crc;
}

uint32_t ChainCrc32(uint32_t prefixCrc, uint32_t dataCrc, uint64_t dataSize) {
  return dataCrc ^ ShiftCrc32(prefixCrc ^ kCrcPreset, dataSize);
}

}  // namespace kvr
