// The symbol search shared by the adaptive frequency models: their frequencies sit in a Fenwick tree
// whose entry 0 holds symbol 0 alone, and the search walks powers of two down from `searchTop`.
#pragma once

#include <cstdint>

namespace kvr {

// The symbol whose interval holds count position f (below the total), and its cumulative start.
template <typename Count>
uint32_t FenwickFind(const Count* tree, uint32_t symbolCount, uint32_t searchTop, uint32_t f, uint32_t& start) {
  if (f < tree[0]) {
    start = 0;
    return 0;
  }
  // Largest pos whose prefix sum over freq[1..pos] stays below `wanted`; the symbol follows it.
  const uint32_t wanted = f - tree[0] + 1;
  uint32_t a = wanted;
  uint32_t pos = 0;
  for (uint32_t step = searchTop; step != 0; step >>= 1) {
    if (pos + step < symbolCount && tree[pos + step] < a) {
      pos += step;
      a -= tree[pos];
    }
  }
  start = tree[0] + (wanted - a);  // tree[0] + prefix(pos)
  return pos + 1;
}

}  // namespace kvr
