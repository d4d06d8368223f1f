// Validation and search of the payload header.
#include "frontend/payload_header.h"

#include <cstring>

namespace kvr {
namespace {

// Reads little-endian whatever the host's byte order.
uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool ParsePayloadHeader(const uint8_t* bytes, PayloadHeader& out) {
  // `bytes` must have at least kPayloadHeaderSize readable bytes. `out` is written only once every
  // check has passed.
  if (std::memcmp(bytes, kPayloadMagic.data(), kPayloadMagic.size()) != 0) return false;
  PayloadHeader header;
  std::memcpy(header.magic.data(), bytes, header.magic.size());
  header.magicNumber = LoadU32(bytes + 6);
  header.version = static_cast<int32_t>(LoadU32(bytes + 10));
  header.languageSize = static_cast<int32_t>(LoadU32(bytes + 14));
  if (header.magicNumber != kPayloadMagicNumber || header.version < kPayloadMinVersion) return false;
  if (header.languageSize <= 0 || header.languageSize >= kLanguageSizeLimit) return false;
  out = header;
  return true;
}

int64_t FindPayloadHeader(const uint8_t* buffer, size_t size, PayloadHeader& out) {
  // Also stops `size - kPayloadHeaderSize` below from wrapping around when the buffer is smaller
  // than a header.
  if (buffer == nullptr || size <= kPayloadHeaderSize) return -1;
  // Every candidate offset keeps a whole header inside the buffer. The cheap first-byte test comes
  // before the full parse, and the first offset that parses is returned.
  for (size_t i = 0; i < size - kPayloadHeaderSize; ++i) {
    if (buffer[i] == uint8_t(kPayloadMagic[0]) && ParsePayloadHeader(buffer + i, out)) return int64_t(i);
  }
  return -1;
}

}  // namespace kvr
