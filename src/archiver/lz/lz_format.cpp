// Length classes, distance codes and the per-window distance slot tables of the LZ stream.
#include "archiver/lz/lz_format.h"

#include <algorithm>
#include <bit>

namespace kvr::lzenc {

namespace {

// bits[k] = 0 below slot 4, then floor(k / 2) - 1 capped; each slot covers 2^bits values.
SlotTable MakeSlotTable(unsigned count, unsigned cap) {
  SlotTable table;
  table.count = count;
  table.base[0] = 0;
  for (unsigned k = 0; k < kSlotSymbols; ++k) {
    table.bits[k] = uint8_t(k < 4 ? 0 : std::min(k / 2 - 1, cap));
    table.base[k + 1] = table.base[k] + (1u << table.bits[k]);
  }
  return table;
}

}  // namespace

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
  unsigned k = 7;
  while (kShortBase[k] >= distance) --k;
  return k;
}

unsigned MediumDistanceCode(uint32_t distance) {
  unsigned k = 0;
  while (k < 15 && MediumBase(k + 1) < distance) ++k;
  return k;
}

unsigned SlotTable::SlotOf(uint32_t distance) const {
  // Below the cap every bit length n of the value holds two slots, told apart by the next bit.
  const uint32_t value = distance - 1;
  if (value < 4) return value;
  const unsigned n = unsigned(std::bit_width(value)) - 1;
  unsigned slot = 2 * n + ((value >> (n - 1)) & 1);
  if (slot >= count || bits[slot] != n - 1) {
    const auto end = base.begin() + count + 1;
    slot = unsigned(std::upper_bound(base.begin(), end, value) - base.begin()) - 1;
  }
  return slot;
}

const SlotTable& SlotTableFor(uint32_t windowSize) {
  static const SlotTable kDefault = MakeSlotTable(48, 16);
  static const SlotTable k2MiB = MakeSlotTable(50, 17);
  static const SlotTable k4MiB = MakeSlotTable(52, 18);
  static const SlotTable k8MiB = MakeSlotTable(54, 19);
  switch (windowSize) {
    case 2u << 20:
      return k2MiB;
    case 4u << 20:
      return k4MiB;
    case 8u << 20:
      return k8MiB;
    default:
      return kDefault;
  }
}

}  // namespace kvr::lzenc
