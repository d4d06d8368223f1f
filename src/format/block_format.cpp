// The header check value and the main header search, the same for every reader of the format.
#include "format/block_format.h"

#include <algorithm>
#include <cstring>

#include "format/little_endian.h"
#include "util/crc32.h"

namespace kvr {

uint16_t BlockCrc(const uint8_t* block, size_t headerSize) {
  // Bytes 0 and 1 hold the check value itself, so the CRC starts at byte 2.
  return uint16_t(UpdateCrc32(kCrcPreset, block + 2, headerSize - 2));
}

bool HeaderCrcMatches(const uint8_t* block, size_t headerSize) {
  return !kVerifyHeaderCrc || BlockCrc(block, headerSize) == LoadLe16(block);
}

int64_t FindMainHeader(const uint8_t* data, size_t size) {
  const size_t have = std::min(size, kMainHeaderSearchWindow);
  // i is where the magic would sit, 7 bytes into a header. The bound needs at least 25 bytes: with
  // exactly 25, only i = 7 is tried.
  for (size_t i = kMainMagicOffset; have >= kMinArchiveSize && i <= have - kMinArchiveSize; ++i) {
    if (std::memcmp(data + i, kMainMagic, sizeof(kMainMagic)) != 0) continue;
    const uint8_t* header = data + i - kMainMagicOffset;
    if (header[2] != block::kMain) continue;
    const size_t headerSize = LoadLe16(header + 5);
    // The header must be at least 12 bytes and lie wholly within the bytes searched. The first
    // candidate passing every check wins.
    if (headerSize < kMinMainHeaderSize || i - kMainMagicOffset + headerSize > have) continue;
    if (!HeaderCrcMatches(header, headerSize)) continue;
    return int64_t(i - kMainMagicOffset);
  }
  return -1;
}

}  // namespace kvr
