// 16-byte aligned heap blocks for stream buffers and large decoder tables. The pointer the system
// allocator returned is kept just in front of the aligned address, so freeing needs only that address.
#pragma once

#include <cstddef>

namespace kvr {

inline constexpr size_t kBlockAlignment = 16;

// nullptr when the allocation fails (or size overflows). The block's contents are uninitialised.
void* AllocateAligned(size_t size);
// Accepts nullptr.
void FreeAligned(void* block);

}  // namespace kvr
