// The four slot tables, computed at compile time: bits[k] = 0 for k < 4, else min(k / 2 - 1, cap),
// and each base follows the previous one by 2^bits.
#include "format/distance_slots.h"

namespace kvr::lz {
namespace {

// Every one of the kTableSymbols entries is filled, whatever slotCount is, and each base is the
// running sum of 2^bits over the slots before it. For example, slots 0 to 3 take 0 bits at bases 0
// to 3, slots 4 and 5 take 1 bit at bases 4 and 6, and slot 6 takes 2 bits at base 8.
constexpr DistanceSlots MakeSlots(uint32_t slotCount, uint32_t cap) {
  DistanceSlots slots{};
  slots.slotCount = slotCount;
  uint32_t base = 0;
  for (uint32_t k = 0; k < DistanceSlots::kTableSymbols; ++k) {
    const uint32_t wanted = k < 4 ? 0 : k / 2 - 1;
    // Past the cap every slot keeps cap bits, so from there on each base grows by the same 2^cap
    // step.
    const uint32_t bits = wanted < cap ? wanted : cap;
    slots.base[k] = base;
    slots.bits[k] = uint8_t(bits);
    base += 1u << bits;
  }
  // This end entry lets base[slotCount], the MaxDistance() value, be read for any slotCount up to
  // kTableSymbols.
  slots.base[DistanceSlots::kTableSymbols] = base;
  return slots;
}

constexpr DistanceSlots kSlots2MiB = MakeSlots(50, 17);
constexpr DistanceSlots kSlots4MiB = MakeSlots(52, 18);
constexpr DistanceSlots kSlots8MiB = MakeSlots(54, 19);
constexpr DistanceSlots kSlotsOther = MakeSlots(48, 16);

// Each table's slotCount must reach exactly the distance of its window; a change to MakeSlots or
// to the counts that breaks this fails to compile.
static_assert(kSlotsOther.MaxDistance() == 1u << 20);
static_assert(kSlots2MiB.MaxDistance() == 2u << 20);
static_assert(kSlots4MiB.MaxDistance() == 4u << 20);
static_assert(kSlots8MiB.MaxDistance() == 8u << 20);
static_assert(kSlots8MiB.bits[DistanceSlots::kTableSymbols - 1] == DistanceSlots::kMaxBits);

}  // namespace

const DistanceSlots& DistanceSlotsFor(uint32_t windowSize) {
  switch (windowSize) {
    case 2u << 20: return kSlots2MiB;
    case 4u << 20: return kSlots4MiB;
    case 8u << 20: return kSlots8MiB;
    // Any size other than the three exact windows gets the table that reaches 1 MiB.
    default: return kSlotsOther;
  }
}

}  // namespace kvr::lz
