// The delta and image post-filters of one decoder object with the state that says where in the entry
// they begin. They run on each output block between the window and the x86 call filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/delta_filter.h"
#include "codec/image_filter.h"
#include "format/filter_records.h"

namespace kvr {

struct PostFilterState {
  uint32_t channels = 0;     // delta filter channel count
  uint32_t type = 0;         // delta filter type
  uint32_t active = 0;       // 1 when the delta or image filter is in use
  uint32_t pending = 0;      // 1 until the start offset has been passed
  uint32_t startOffset = 0;  // leading output bytes of the entry that the filters leave alone
  uint32_t passed = 0;       // output bytes handed on while pending
};

class PostFilters {
 public:
  bool Allocate() { return delta.Allocate(); }
  // Forgets the previous entry's filter parameters.
  void Clear() { state = PostFilterState{}; }
  // Copies a block of `length` bytes from `source` to `target` (distinct buffers), undoing the delta
  // or image filter where the entry's `filterFlags` and start offset ask for it.
  void Run(const uint8_t* source, uint8_t* target, size_t length, uint32_t filterFlags);

  PostFilterState state;
  DeltaFilterSet delta;
  ImageFilter image;
};

}  // namespace kvr
