// 16-byte aligned heap blocks for stream buffers and large decoder tables. The pointer the system
// allocator returned is kept just in front of the aligned address, so freeing needs only that address.
#pragma once

#include <cstddef>

namespace kvr {

inline constexpr size_t kBlockAlignment = 16;

#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
// Fuzzing builds refuse the large windows and model memories an archive may ask for (up to 1 GiB), so
// that inputs exercise the decoders' logic rather than the allocator; the refusal reads as no memory.
inline constexpr size_t kLargestBlock = (size_t(16) << 20) + 4096;
#endif

// nullptr when the allocation fails (or size overflows, or in a fuzzing build exceeds
// kLargestBlock). The block's contents are uninitialised.
void* AllocateAligned(size_t size);
// Accepts nullptr.
void FreeAligned(void* block);

}  // namespace kvr
