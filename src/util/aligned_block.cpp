// Aligned allocation on top of malloc: over-allocate, step to the next 16-byte boundary that leaves
// room for one pointer in front of it, and park malloc's own pointer there for FreeAligned.
#include "util/aligned_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kvr {
namespace {

constexpr size_t kHeaderSize = sizeof(void*);
constexpr size_t kOverhead = kHeaderSize + kBlockAlignment - 1;

static_assert((kBlockAlignment & (kBlockAlignment - 1)) == 0, "alignment must be a power of two");

}  // namespace

void* AllocateAligned(size_t size) {
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  if (size > kLargestBlock) return nullptr;
#endif
  if (size > std::numeric_limits<size_t>::max() - kOverhead) return nullptr;
  void* raw = std::malloc(size + kOverhead);
  if (raw == nullptr) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(raw) + kHeaderSize;
  const size_t padding = (kBlockAlignment - address % kBlockAlignment) % kBlockAlignment;
  // Stepping from raw (rather than casting the rounded integer back) keeps the pointer's provenance.
  char* block = static_cast<char*>(raw) + kHeaderSize + padding;
  std::memcpy(block - kHeaderSize, &raw, kHeaderSize);
  return block;
}

void FreeAligned(void* block) {
  if (block == nullptr) return;
  void* raw;
  std::memcpy(&raw, static_cast<char*>(block) - kHeaderSize, kHeaderSize);
  std::free(raw);
}

}  // namespace kvr
