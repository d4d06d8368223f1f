// Validation, search and writing of the payload header.
#include "format/payload_header.h"

#include <cstring>

#include "format/little_endian.h"

namespace kvr {
namespace {

constexpr size_t kMagicNumberOffset = 6;
constexpr size_t kVersionOffset = 10;
constexpr size_t kLanguageSizeOffset = 14;

}  // namespace

bool ParsePayloadHeader(const uint8_t* bytes, PayloadHeader& out) {
  // The caller must supply kPayloadHeaderSize readable bytes, since the numbers are loaded without
  // a bounds check.
  if (std::memcmp(bytes, kPayloadMagic.data(), kPayloadMagic.size()) != 0) return false;
  // Fields go into a local header, so `out` is written only when every check passes.
  PayloadHeader header;
  std::memcpy(header.magic.data(), bytes, header.magic.size());
  header.magicNumber = LoadLe32(bytes + kMagicNumberOffset);
  header.version = static_cast<int32_t>(LoadLe32(bytes + kVersionOffset));
  header.languageSize = static_cast<int32_t>(LoadLe32(bytes + kLanguageSizeOffset));
  if (header.magicNumber != kPayloadMagicNumber || header.version < kPayloadMinVersion) return false;
  if (header.languageSize <= 0 || header.languageSize >= kLanguageSizeLimit) return false;
  out = header;
  return true;
}

int64_t FindPayloadHeader(const uint8_t* buffer, size_t size, PayloadHeader& out) {
  // This check also keeps `size - kPayloadHeaderSize` from wrapping below zero in the loop bound.
  if (buffer == nullptr || size <= kPayloadHeaderSize) return -1;
  for (size_t i = 0; i < size - kPayloadHeaderSize; ++i) {
    // Comparing the first byte skips the full parse at most positions. A failed parse leaves `out`
    // unchanged, so on success it holds the header at the returned index.
    if (buffer[i] == uint8_t(kPayloadMagic[0]) && ParsePayloadHeader(buffer + i, out)) return int64_t(i);
  }
  return -1;
}

std::array<uint8_t, kPayloadHeaderSize> MakePayloadHeader(int32_t languageSize) {
  // The magic fills bytes 0 to 5 and the three numbers fill 6 to 17, which covers all 18 bytes.
  std::array<uint8_t, kPayloadHeaderSize> bytes{};
  std::memcpy(bytes.data(), kPayloadMagic.data(), kPayloadMagic.size());
  StoreLe32(bytes.data() + kMagicNumberOffset, kPayloadMagicNumber);
  StoreLe32(bytes.data() + kVersionOffset, uint32_t(kPayloadVersion));
  // The value is stored as given; nothing here checks it against kLanguageSizeLimit.
  StoreLe32(bytes.data() + kLanguageSizeOffset, uint32_t(languageSize));
  return bytes;
}

}  // namespace kvr
