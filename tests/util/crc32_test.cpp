// CRC-32 against published check values and against a bit-at-a-time reference at every alignment,
// so the 8-byte steps, the folding of long buffers and the byte-wise tail agree.
#include "util/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace kvr {
namespace {

uint32_t BitwiseCrc(uint32_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

TEST(Crc32Test, MatchesCheckValues) {
  struct Row {
    std::string_view text;
    uint32_t complemented;
  };
  const Row rows[] = {
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"a", 0xE8B7BE43u},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(~UpdateCrc32(kCrcPreset, row.text.data(), row.text.size()), row.complemented) << row.text;
  }
}

TEST(Crc32Test, EmptyInputKeepsTheRegister) {
  EXPECT_EQ(UpdateCrc32(0x12345678u, nullptr, 0), 0x12345678u);
  EXPECT_EQ(UpdateCrc32(kCrcPreset, "", 0), kCrcPreset);
}

TEST(Crc32Test, AgreesWithBitwiseReferenceAtAnyOffsetAndSplit) {
  std::vector<uint8_t> data(4096 + 64);
  uint32_t seed = 1;
  for (uint8_t& byte : data) {
    seed = seed * 1103515245u + 12345u;
    byte = uint8_t(seed >> 23);
  }
  for (size_t offset = 0; offset < 8; ++offset) {
    // Also the sizes around the 64-byte blocks and 16-byte pieces of long buffers.
    for (size_t size : {size_t(1), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(63), size_t(64),
                        size_t(79), size_t(80), size_t(127), size_t(143), size_t(4099)}) {
      const uint8_t* p = data.data() + offset;
      const uint32_t want = BitwiseCrc(0x5A5A5A5Au, p, size);
      EXPECT_EQ(UpdateCrc32(0x5A5A5A5Au, p, size), want) << "offset " << offset << " size " << size;
      const size_t half = size / 2 + 1;
      const uint32_t split =
          UpdateCrc32(UpdateCrc32(0x5A5A5A5Au, p, half - 1), p + half - 1, size - (half - 1));
      EXPECT_EQ(split, want) << "split, offset " << offset << " size " << size;
    }
  }
}

}  // namespace
}  // namespace kvr
