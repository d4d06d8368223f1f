// Large blocks as private anonymous mappings, each asked to be backed by large pages where the
// system offers them; a system that doesn't still hands out ordinary pages.
#include "platform/large_block.h"

#include <sys/mman.h>

#include "util/aligned_block.h"

namespace kvr {

void* AllocateLargeBlock(size_t size) {
  if (size == 0) return nullptr;
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  if (size > kLargestBlock) return nullptr;  // the same cap as every other large allocation
#endif
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(block, size, MADV_HUGEPAGE);  // only a hint: failure leaves ordinary pages
#endif
  return block;
}

void FreeLargeBlock(void* block, size_t size) {
  if (block != nullptr) munmap(block, size);
}

}  // namespace kvr
