// The size classes of the PPM heap's blocks: how many units each of the 38 classes holds, and the
// smallest class that holds a given number of units. Built at compile time.
#pragma once

#include <cstdint>

namespace kvr::ppm {

inline constexpr unsigned kSizeClasses = 38;
inline constexpr uint32_t kMaxBlockUnits = 128;

// Units per size class, and the smallest class that holds u units (at u - 1).
struct SizeClassTables {
  uint8_t indexToUnits[kSizeClasses];
  uint8_t unitsToIndex[kMaxBlockUnits];
};

constexpr SizeClassTables BuildSizeClasses() {
  SizeClassTables t{};
  // Four runs: 4 classes in steps of 1, 4 in steps of 2, 4 in steps of 3, then steps of 4.
  constexpr unsigned kRunLengths[4] = {4, 4, 4, 26};
  unsigned i = 0;
  unsigned units = 1;
  for (unsigned step = 1; step <= 4; ++step) {
    for (unsigned n = 0; n < kRunLengths[step - 1]; ++n, units += step) t.indexToUnits[i++] = uint8_t(units);
    units += 1;  // the start of the next run jumps by one extra step
  }
  unsigned k = 0;
  for (unsigned u = 1; u <= kMaxBlockUnits; ++u) {
    if (t.indexToUnits[k] < u) ++k;
    t.unitsToIndex[u - 1] = uint8_t(k);
  }
  return t;
}

inline constexpr SizeClassTables kSizeClassTables = BuildSizeClasses();
static_assert(kSizeClassTables.indexToUnits[4] == 6 && kSizeClassTables.indexToUnits[8] == 15 &&
              kSizeClassTables.indexToUnits[12] == 28 &&
              kSizeClassTables.indexToUnits[kSizeClasses - 1] == kMaxBlockUnits);

inline const SizeClassTables& SizeClasses() { return kSizeClassTables; }

}  // namespace kvr::ppm
