// Distance slots of the Huffman LZ methods: slot k stands for a base distance and a number of extra
// bits. How many slots a stream may use, and how wide the widest are, depends on the window size.
#pragma once

#include <cstdint>

#include "format/lz_format.h"

namespace kvr::lz {

struct DistanceSlots {
  static constexpr uint32_t kTableSymbols = kSlotSymbols;
  static constexpr uint32_t kMaxBits = 19;       // extra bits of the widest slot of any window

  uint32_t slotCount;                  // slots a stream may use with this window
  uint32_t base[kTableSymbols + 1];    // base[slotCount]: the largest distance the slots reach
  uint8_t bits[kTableSymbols];

  constexpr uint32_t MaxDistance() const { return base[slotCount]; }
};

// The slot table for a window of `windowSize` bytes.
const DistanceSlots& DistanceSlotsFor(uint32_t windowSize);

}  // namespace kvr::lz
