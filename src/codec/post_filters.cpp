// Where in an output block the delta or image filter starts, and which of them runs.
#include "codec/post_filters.h"

#include <cstring>

namespace kvr {

void PostFilters::Run(const uint8_t* source, uint8_t* target, size_t length, uint32_t filterFlags) {
  size_t start = 0;  // first byte of the block that the filter works on
  if (length == 0) return;  // an empty block may come without a buffer
  if (state.active != 1) {
    std::memcpy(target, source, length);
    return;
  }
  if (state.pending == 1) {
    // Compared without sign or overflow, so the start always lies inside this block once passed.
    const uint64_t reached = uint64_t(state.passed) + length;
    if (reached <= state.startOffset) {
      state.passed = uint32_t(reached);
      std::memcpy(target, source, length);
      return;
    }
    state.pending = 0;
    start = state.startOffset - state.passed;
  }
  // The filtered tail is a block of its own: channel phases and rows count from its first byte.
  if (filterFlags & filter_flag::kDelta) {
    std::memcpy(target, source, length);
    delta.Apply(target + start, length - start);
  } else if (filterFlags & filter_flag::kImage) {
    std::memcpy(target, source, start);
    image.Apply(source + start, target + start, length - start);
  } else {
    std::memcpy(target, source, length);
  }
}

}  // namespace kvr
