// Aligned blocks: every size comes back 16-byte aligned and fully writable (the sanitizers check the
// bounds), sizes that would overflow the bookkeeping fail cleanly, and freeing nullptr is harmless.
#include "util/aligned_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace kvr {
namespace {

TEST(AlignedBlockTest, BlocksAreAlignedAndWritable) {
  for (size_t size :
       {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(4096), size_t(1) << 20}) {
    void* block = AllocateAligned(size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kBlockAlignment, 0u) << size;
    std::memset(block, 0xA5, size);
    FreeAligned(block);
  }
}

TEST(AlignedBlockTest, OverflowingSizesFail) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  for (size_t size : {kMax, kMax - sizeof(void*), kMax - kBlockAlignment})
    EXPECT_EQ(AllocateAligned(size), nullptr);
}

TEST(AlignedBlockTest, FreeingNullIsANoOp) { FreeAligned(nullptr); }

}  // namespace
}  // namespace kvr
