// Large zero-filled memory blocks straight from the system, aligned so that the system may back them
// with large pages: a model that jumps around tens of megabytes then misses the address cache far less.
#pragma once

#include <cstddef>

namespace kvr {

// nullptr when the memory can't be had (or, in a fuzzing build, exceeds kLargestBlock). The block reads as zeros until written.
void* AllocateLargeBlock(size_t size);
// Returns a block of `size` bytes from AllocateLargeBlock; accepts nullptr.
void FreeLargeBlock(void* block, size_t size);

}  // namespace kvr
