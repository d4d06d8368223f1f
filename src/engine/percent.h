// part * 100 / whole in 64-bit arithmetic without overflow (0 for an empty whole).
#pragma once

#include <cstdint>

namespace kvr {

inline uint64_t PercentOf(uint64_t part, uint64_t whole) {
  if (whole == 0) return 0;
  if (part <= UINT64_MAX / 100) return part * 100 / whole;
  return part / (whole / 100);  // whole >= 100 here whenever part <= whole
}

}  // namespace kvr
