// Deterministic sample data for the LZ encoder tests: text, noise, runs, records, sampled audio and
// x86-like code, each made from a seed so that failures reproduce.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kvr::test {

using Bytes = std::vector<uint8_t>;

inline Bytes TextData(size_t size, uint32_t seed = 1) {
  static const char* const kWords[] = {
      "the ",    "archive ", "window ", "of ", "a ",  "match ", "and ",     "block ",  "entry ", "distance ",
      "length ", "table ",   "to ",     "is ", "in ", "code\n", "Huffman ", "filter ", "solid ", "decoder "};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const std::string word = kWords[rng() % 20];
    out.insert(out.end(), word.begin(), word.end());
  }
  out.resize(size);
  return out;
}

inline Bytes NoiseData(size_t size, uint32_t seed = 2) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

// Fixed-size records with counters and a few random fields.
inline Bytes RecordData(size_t size, uint32_t seed = 3) {
  std::mt19937 rng(seed);
  Bytes out;
  for (uint32_t n = 0; out.size() < size; ++n) {
    const uint32_t fields[4] = {n, n * 3 + 1000, uint32_t(rng() % 16), 0x12345678};
    for (uint32_t f : fields)
      for (int k = 0; k < 4; ++k) out.push_back(uint8_t(f >> (8 * k)));
  }
  out.resize(size);
  return out;
}

// 16-bit little-endian stereo samples of two slow tones with noise: LZ finds little, deltas a lot.
inline Bytes AudioData(size_t size, uint32_t seed = 4) {
  std::mt19937 rng(seed);
  Bytes out;
  for (size_t i = 0; out.size() < size; ++i) {
    for (int channel = 0; channel < 2; ++channel) {
      const double t = double(i) / (channel == 0 ? 40.0 : 57.0);
      const int sample = int(9000 * std::sin(t) + 3000 * std::sin(t * 3.1)) + int(rng() % 64) - 32;
      out.push_back(uint8_t(sample));
      out.push_back(uint8_t(sample >> 8));
    }
  }
  out.resize(size);
  return out;
}

// Byte soup with E8 calls whose relative targets point back into the data, as compiled code has.
inline Bytes CodeData(size_t size, uint32_t seed = 5) {
  std::mt19937 rng(seed);
  Bytes out;
  static const uint8_t kSnippets[][6] = {{0x55, 0x89, 0xE5, 0x83, 0xEC, 0x10},
                                         {0x8B, 0x45, 0x08, 0x01, 0xC0, 0xC3},
                                         {0x31, 0xC0, 0x5D, 0xC3, 0x90, 0x90}};
  while (out.size() < size) {
    if (rng() % 3 == 0) {
      const int32_t target = int32_t(rng() % 4096) * 16;
      const int32_t relative = target - int32_t(out.size()) - 5;
      out.push_back(0xE8);
      for (int k = 0; k < 4; ++k) out.push_back(uint8_t(uint32_t(relative) >> (8 * k)));
    } else {
      const auto& s = kSnippets[rng() % 3];
      out.insert(out.end(), s, s + 6);
    }
  }
  out.resize(size);
  return out;
}

// 24-bit pixels of a smooth gradient with a little noise.
inline Bytes ImageData(uint32_t width, uint32_t height, uint32_t seed = 6) {
  std::mt19937 rng(seed);
  Bytes out;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      out.push_back(uint8_t(x + y + rng() % 4));
      out.push_back(uint8_t(2 * x - y));
      out.push_back(uint8_t(x * y / 64 + rng() % 3));
    }
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace kvr::test
