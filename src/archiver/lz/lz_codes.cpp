// Length classes, distance codes and distance slots of values, for the encoder.
#include "archiver/lz/lz_codes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

namespace kvr::lzenc {

unsigned LengthClass(uint32_t value) {
  static const std::array<uint8_t, 256> kClassOf = [] {
    std::array<uint8_t, 256> table{};
    unsigned k = 0;
    for (unsigned v = 0; v < 256; ++v) {
      while (k + 1 < kLengthClasses && kLengthBase[k + 1] <= v) ++k;
      table[v] = uint8_t(k);
    }
    return table;
  }();
  return kClassOf[value];
}

unsigned ShortDistanceCode(uint32_t distance) {
  unsigned k = kShortCodes - 1;
  while (kShortBase[k] >= distance) --k;
  return k;
}

unsigned MediumDistanceCode(uint32_t distance) {
  unsigned k = 0;
  while (k < 15 && MediumBase(k + 1) < distance) ++k;
  return k;
}

unsigned SlotOf(const DistanceSlots& slots, uint32_t distance) {
  // Below the cap every bit length n of the value holds two slots, told apart by the next bit.
  const uint32_t value = distance - 1;
  if (value < 4) return value;
  const unsigned n = unsigned(std::bit_width(value)) - 1;
  unsigned slot = 2 * n + ((value >> (n - 1)) & 1);
  if (slot >= slots.slotCount || slots.bits[slot] != n - 1) {
    const uint32_t* end = slots.base + slots.slotCount + 1;
    slot = unsigned(std::upper_bound(std::begin(slots.base), end, value) - std::begin(slots.base)) - 1;
  }
  return slot;
}

}  // namespace kvr::lzenc
