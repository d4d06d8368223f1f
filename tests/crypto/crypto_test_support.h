// Helpers shared by the crypto tests: hex texts, and reproducible random bytes for the comparisons
// against OpenSSL (fixed seeds, so a failure shows the same case again).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::crypto_test {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

inline std::string ToHex(const uint8_t* data, size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

inline Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class RandomBytes {
 public:
  explicit RandomBytes(uint64_t seed) : engine_(seed) {}
  Bytes Get(size_t length) {
    Bytes bytes(length);
    for (uint8_t& b : bytes) b = uint8_t(engine_());
    return bytes;
  }
  size_t Between(size_t low, size_t high) { return std::uniform_int_distribution<size_t>(low, high)(engine_); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace kvr::crypto_test
