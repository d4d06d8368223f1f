// Table-driven CRC-32 that consumes eight bytes per step (eight 256-entry tables, built once at first
// use, so that the self-extractor carries 8 KiB less in its file); the tail and big-endian hosts go one
// byte at a time through the first table. The tool folds long buffers by carry-less multiplication
// where the processor has it.
#include "util/crc32.h"

#include <array>
#include <bit>
#include <cstring>

#include "util/crc32_folding.h"

namespace kvr {
namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr size_t kSliceCount = 8;

using CrcTables = std::array<std::array<uint32_t, 256>, kSliceCount>;

// tables[0] is the classic byte table; tables[k][b] advances tables[k-1][b] by one more zero byte,
// so one lookup per byte of an 8-byte word finishes the whole word.
void FillCrcTables(CrcTables& tables) {
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? kCrcPolynomial : 0u);
    tables[0][byte] = crc;
  }
  for (size_t k = 1; k < kSliceCount; ++k) {
    for (size_t byte = 0; byte < 256; ++byte) {
      const uint32_t previous = tables[k - 1][byte];
      tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFFu];
    }
  }
}

const CrcTables& Tables() {
  static CrcTables tables;
  static const bool filled = (FillCrcTables(tables), true);
  (void)filled;
  return tables;
}

uint32_t UpdateCrc32Bytes(uint32_t crc, const uint8_t* bytes, size_t size) {
  const CrcTables& t = Tables();
  if constexpr (std::endian::native == std::endian::little) {
    while (size >= 8) {
      uint32_t low;
      uint32_t high;
      std::memcpy(&low, bytes, 4);  // memcpy: the buffer need not be aligned
      std::memcpy(&high, bytes + 4, 4);
      low ^= crc;
      crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
            t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
      bytes += 8;
      size -= 8;
    }
  }
  for (; size != 0; --size) crc = t[0][(crc ^ *bytes++) & 0xFFu] ^ (crc >> 8);
  return crc;
}

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
#ifdef KVR_CRC_FOLDING
  if (size >= kCrcFoldMinimum && CanFoldCrc32()) {
    uint8_t folded[kCrcFoldBytes];
    const size_t consumed = FoldCrc32(crc, bytes, size, folded);
    crc = UpdateCrc32Bytes(0, folded, sizeof folded);
    bytes += consumed;
    size -= consumed;
  }
#endif
  return UpdateCrc32Bytes(crc, bytes, size);
}

}  // namespace kvr
