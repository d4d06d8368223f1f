// The header that marks the payload appended to the self-extractor: where the stub searches for it,
// what makes a position a valid header, and the header the archiver writes. Fields: the magic, then
// the magic number, version and language text size as 32-bit little-endian numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvr {

inline constexpr size_t kPayloadHeaderSize = 18;
inline constexpr std::string_view kPayloadMagic = "KV5SFX";
inline constexpr uint32_t kPayloadMagicNumber = 110798;
inline constexpr int32_t kPayloadMinVersion = 5;
inline constexpr int32_t kPayloadVersion = 5;  // the version written
inline constexpr int32_t kLanguageSizeLimit = 65536;  // languageSize must be below it
// The search starts this far into the executable and reads at most a window of this many bytes.
inline constexpr int64_t kPayloadSearchStart = 50000;
inline constexpr size_t kPayloadSearchWindow = 1u << 20;

struct PayloadHeader {
  std::array<char, 6> magic{};  // "KV5SFX", no terminator
  uint32_t magicNumber = 0;
  int32_t version = 0;
  int32_t languageSize = 0;
};

// True when the 18 bytes at `bytes` form a valid header: the magic, the magic number, version 5 or more,
// and 0 < languageSize < 65536.
bool ParsePayloadHeader(const uint8_t* bytes, PayloadHeader& out);

// The first position i with 0 <= i < size - 18 that holds a valid header, or -1. Position size - 18
// itself is not examined, so a header is found only when at least one byte follows it in the buffer.
int64_t FindPayloadHeader(const uint8_t* buffer, size_t size, PayloadHeader& out);

// The 18 header bytes for a language text of `languageSize` bytes, version kPayloadVersion.
std::array<uint8_t, kPayloadHeaderSize> MakePayloadHeader(int32_t languageSize);

}  // namespace kvr
