// Distance slots of the Huffman LZ methods: slot k stands for a base distance and a number of extra
// bits. How many slots a stream may use, and how wide the widest are, depends on the window size.
#pragma once

#include <cstdint>

namespace kvr {

struct DistanceSlots {
  static constexpr uint32_t kTableSymbols = 54;  // the slot code always has this many symbols

  uint32_t slotCount;  // slots a stream may use with this window
  uint32_t base[kTableSymbols];
  uint8_t bits[kTableSymbols];
};

// The slot table for a window of `windowSize` bytes.
const DistanceSlots& DistanceSlotsFor(uint32_t windowSize);

}  // namespace kvr
