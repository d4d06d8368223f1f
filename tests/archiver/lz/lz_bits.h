// Reads packed LZ output back as a string of '0' and '1' in stream order (32-bit little-endian
// words, most significant bit first), so tests can state expected layouts bit by bit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::test {

inline std::string StreamBits(const std::vector<uint8_t>& packed) {
  std::string bits;
  for (size_t i = 0; i + 4 <= packed.size(); i += 4) {
    const uint32_t word = uint32_t(packed[i]) | uint32_t(packed[i + 1]) << 8 | uint32_t(packed[i + 2]) << 16 |
                          uint32_t(packed[i + 3]) << 24;
    for (int b = 31; b >= 0; --b) bits += ((word >> b) & 1) ? '1' : '0';
  }
  return bits;
}

// `value` as `count` binary digits.
inline std::string Binary(uint32_t value, unsigned count) {
  std::string bits;
  for (unsigned b = count; b-- > 0;) bits += ((value >> b) & 1) ? '1' : '0';
  return bits;
}

// A bit string written with spaces between its fields, without them.
inline std::string Spaced(std::string_view fields) {
  std::string bits;
  for (char c : fields)
    if (c != ' ') bits += c;
  return bits;
}

}  // namespace kvr::test
