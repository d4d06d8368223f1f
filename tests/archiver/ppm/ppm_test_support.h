// Helpers for method-6 tests: sample inputs of several kinds, and one entry packed by the encoder
// and decoded by the decoder through a fake host.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archiver/ppm/method6_encoder.h"
#include "codec/codec_test_support.h"
#include "codec/ppm/method6_decoder.h"

namespace kvr::test {

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline std::string PseudoText(size_t n, uint32_t seed) {
  static const char* words[] = {"model ",   "context ", "symbol ", "escape ", "the ",    "of ",
                                "order ",   "memory\n", "unit ",   "frequency ", "text, ", "and ",
                                "suffix ",  "state ",   "range ",  "coder. "};
  std::string s;
  uint32_t x = seed;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += words[(x >> 16) % 16];
    if ((x >> 8) % 97 == 0) s += std::to_string(x % 100000);
  }
  s.resize(n);
  return s;
}

inline std::string RandomBytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 24);
  }
  return s;
}

// A stand-in for "binary": structured records with counters, small integers and zero runs.
inline std::string Structured(size_t n) {
  std::string s;
  uint32_t i = 0;
  while (s.size() < n) {
    const uint32_t v = i * 2654435761u;
    s.append(reinterpret_cast<const char*>(&i), 4);
    s.append(reinterpret_cast<const char*>(&v), 2);
    s.append(size_t(i % 7), '\0');
    s += char(0xE8 + i % 3);
    ++i;
  }
  s.resize(n);
  return s;
}

inline EncodeRequest Method6Request(bool solid = false, uint8_t filterHeader = 0) {
  EncodeRequest r;
  r.method = 6;
  r.solid = solid;
  r.filterHeader = filterHeader;
  return r;
}

// Decodes one packed entry with `decoder` through `host`; returns the host's error code.
inline ErrorCode DecodeOne(Method6Decoder& decoder, FakeHost& host, const std::vector<uint8_t>& packed,
                           uint64_t unpackedSize, uint8_t filterHeader = 0) {
  host.error = ERR_NONE;
  host.BeginEntry(packed, unpackedSize);
  DecodeParameters p;
  p.method = 6;
  p.filterHeader = filterHeader;
  decoder.DecodeEntry(p);
  return host.error;
}

}  // namespace kvr::test
