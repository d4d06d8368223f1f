// The PPM heap on small memory sizes, independent of any coder: where blocks land, how splitting
// and the merge pass fill the free lists, and when the text area gives up units.
#include <gtest/gtest.h>

#include "codec/ppm/ppm_heap.h"

namespace kvr::ppm {
namespace {

constexpr uint32_t kOneMiB = 1;

class PpmHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap.Allocate(kOneMiB));
    heap.Init();
  }
  // Hands out the untouched gap until it is empty, with 128-unit blocks and then single units.
  void ExhaustGap() {
    while (heap.HiUnit() - heap.LoUnit() >= kMaxBlockUnits * kUnitSize) ASSERT_NE(heap.AllocUnits(kMaxBlockUnits), 0u);
    while (heap.HiUnit() != heap.LoUnit()) ASSERT_NE(heap.AllocContext(), 0u);
  }
  PpmHeap heap;
};

TEST(PpmSizeClasses, TablesFollowTheFourRuns) {
  const SizeClassTables& t = SizeClasses();
  const uint8_t expected[kSizeClasses] = {1,  2,  3,  4,  6,  8,  10, 12, 15, 18,  21,  24,  28,
                                          32, 36, 40, 44, 48, 52, 56, 60, 64, 68,  72,  76,  80,
                                          84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128};
  for (unsigned i = 0; i < kSizeClasses; ++i) EXPECT_EQ(t.indexToUnits[i], expected[i]) << i;
  for (unsigned u = 1; u <= kMaxBlockUnits; ++u) {
    const unsigned i = t.unitsToIndex[u - 1];
    EXPECT_GE(t.indexToUnits[i], u);
    if (i > 0) {
      EXPECT_LT(t.indexToUnits[i - 1], u);
    }
  }
}

TEST_F(PpmHeapTest, OneMebibyteSplitsIntoTextAndUnits) {
  EXPECT_EQ(heap.Size(), 1048576u);
  EXPECT_EQ(heap.UnitsStart(), 131128u);
  EXPECT_EQ(heap.LoUnit(), 131128u);
  EXPECT_EQ(heap.HiUnit(), 1048576u);
  EXPECT_EQ((heap.HiUnit() - heap.UnitsStart()) / kUnitSize, 76454u);
  EXPECT_EQ(heap.TextPos(), 0u);
  // Contexts come from the top, multi-unit blocks from the bottom.
  EXPECT_EQ(heap.AllocContext(), 1048576u - 12);
  EXPECT_EQ(heap.AllocUnits(3), 131128u);
  EXPECT_EQ(heap.LoUnit(), 131128u + 36);
}

TEST_F(PpmHeapTest, OddRequestsUseTheirClassAndExpandInPlaceWhileThereIsRoom) {
  const uint32_t block = heap.AllocUnits(5);
  EXPECT_EQ(heap.LoUnit() - block, 6 * kUnitSize);  // class 4 holds 6 units
  EXPECT_EQ(heap.ExpandUnits(block, 5), block);
  const uint32_t moved = heap.ExpandUnits(block, 6);
  EXPECT_NE(moved, block);
  EXPECT_EQ(heap.LoUnit() - moved, 8 * kUnitSize);
  EXPECT_EQ(heap.ListCount(4), 1u);  // the old block went back to its list
  EXPECT_EQ(heap.ListHead(4), block);
  // A shrink to a class with a free block moves there; else the block is split in place.
  EXPECT_EQ(heap.ShrinkUnits(moved, 8, 5), block);
  EXPECT_EQ(heap.ListHead(5), moved);
  EXPECT_EQ(heap.ShrinkUnits(block, 6, 2), block);
  EXPECT_EQ(heap.ListHead(3), block + 2 * kUnitSize);  // 4 units split off
}

TEST_F(PpmHeapTest, SplittingA128UnitBlockForOneUnit) {
  const uint32_t big = heap.AllocUnits(kMaxBlockUnits);
  ExhaustGap();
  heap.FreeUnits(big, kMaxBlockUnits);
  EXPECT_EQ(heap.AllocUnits(1), big);  // merge pass (nothing to merge), then a split of class 37
  EXPECT_EQ(heap.Events().mergePasses, 1u);
  EXPECT_EQ(heap.GlueCount(), 8192);
  EXPECT_EQ(heap.ListCount(36), 1u);
  EXPECT_EQ(heap.ListHead(36), big + 1 * kUnitSize);
  EXPECT_EQ(heap.ListCount(2), 1u);
  EXPECT_EQ(heap.ListHead(2), big + 125 * kUnitSize);
  for (unsigned i = 0; i < kSizeClasses; ++i)
    if (i != 36 && i != 2) {
      EXPECT_EQ(heap.ListCount(i), 0u) << i;
    }
}

TEST_F(PpmHeapTest, MergePassJoinsNeighbours) {
  const uint32_t two = heap.AllocUnits(2);
  const uint32_t four = heap.AllocUnits(4);
  const uint32_t fence1 = heap.AllocUnits(1);
  const uint32_t a = heap.AllocUnits(100);
  const uint32_t b = heap.AllocUnits(100);
  const uint32_t c = heap.AllocUnits(100);
  const uint32_t fence = heap.AllocUnits(1);
  ASSERT_EQ(four, two + 2 * kUnitSize);
  ASSERT_EQ(a, fence1 + kUnitSize);
  ASSERT_EQ(c, a + 200 * kUnitSize);
  ASSERT_EQ(fence, c + 100 * kUnitSize);
  // Live records never start with a free stamp; the fences stand for such records.
  heap.Base()[fence1] = heap.Base()[fence] = 0;
  ExhaustGap();
  heap.FreeUnits(two, 2);
  heap.FreeUnits(four, 4);
  heap.FreeUnits(b, 100);
  heap.FreeUnits(c, 100);
  heap.FreeUnits(a, 100);
  // The request misses its list and the gap: the merge pass runs first.
  EXPECT_EQ(heap.AllocUnits(6), two);
  EXPECT_EQ(heap.ListCount(4), 0u);
  // 300 units: two blocks of 128 (the later one on top) and 44 units in class 16.
  EXPECT_EQ(heap.ListCount(37), 2u);
  EXPECT_EQ(heap.ListHead(37), a + 128 * kUnitSize);
  EXPECT_EQ(heap.ListCount(16), 1u);
  EXPECT_EQ(heap.ListHead(16), a + 256 * kUnitSize);
  EXPECT_EQ(heap.ListCount(30), 0u);
  EXPECT_EQ(heap.AllocUnits(kMaxBlockUnits), a + 128 * kUnitSize);
}

TEST_F(PpmHeapTest, TextAreaLendsUnitsUntilTooLittleIsLeft) {
  ExhaustGap();
  const uint32_t unitsStart = heap.UnitsStart();
  EXPECT_EQ(heap.AllocContext(), unitsStart - kUnitSize);
  EXPECT_EQ(heap.UnitsStart(), unitsStart - kUnitSize);
  EXPECT_EQ(heap.GlueCount(), 8192 - 1);
  heap.SetTextPos(heap.UnitsStart() - 2 * kUnitSize);
  EXPECT_EQ(heap.AllocContext(), heap.TextPos() + kUnitSize);  // 24 bytes above textPos: one more
  EXPECT_EQ(heap.AllocContext(), 0u);                           // exactly 12 left: refused
  EXPECT_EQ(heap.Events().textAreaBlocks, 2u);
  EXPECT_EQ(heap.Events().failedRequests, 1u);
  EXPECT_FALSE(heap.Failed());
}

TEST_F(PpmHeapTest, ReferencesOutsideTheHeapAreRefused) {
  heap.FreeUnits(heap.Size(), 1);
  EXPECT_TRUE(heap.Failed());
  EXPECT_EQ(heap.ListCount(0), 0u);
  heap.Init();
  EXPECT_FALSE(heap.Failed());
  EXPECT_EQ(heap.ExpandUnits(heap.Size() - kUnitSize, 2), 0u);
  EXPECT_TRUE(heap.Failed());
  heap.Init();
  const uint32_t largest = heap.AllocUnits(kMaxBlockUnits);
  EXPECT_EQ(heap.ExpandUnits(largest, kMaxBlockUnits), 0u);  // no class above; only damage asks
  EXPECT_TRUE(heap.Failed());
}

TEST_F(PpmHeapTest, ARunCutFromTheTopIsWhereSingleContextsWouldLand) {
  PpmHeap single;
  ASSERT_TRUE(single.Allocate(kOneMiB));
  const uint32_t top = heap.CutFromTop(5);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(single.AllocContext(), top - (k + 1) * kUnitSize) << k;
  EXPECT_EQ(heap.HiUnit(), single.HiUnit());
  // Near the bottom of the gap: a run that does not fit takes nothing; one that just fits empties it.
  while (heap.HiUnit() - heap.LoUnit() > 3 * kUnitSize) ASSERT_NE(heap.AllocContext(), 0u);
  const uint32_t hi = heap.HiUnit();
  EXPECT_EQ(heap.CutFromTop(4), 0u);
  EXPECT_EQ(heap.HiUnit(), hi);
  EXPECT_EQ(heap.CutFromTop(3), hi);
  EXPECT_EQ(heap.HiUnit(), heap.LoUnit());
}

TEST(PpmHeap, SizeChangesReplaceAndEmptyHeapsRefuseEverything) {
  PpmHeap heap;
  ASSERT_TRUE(heap.Allocate(2));
  uint8_t* first = heap.Base();
  first[100] = 7;
  EXPECT_TRUE(heap.Allocate(2));
  EXPECT_EQ(heap.Base(), first);
  EXPECT_EQ(heap.Base()[100], 7);  // same size: contents kept
  ASSERT_TRUE(heap.Allocate(0));
  EXPECT_EQ(heap.Size(), 0u);
  heap.Init();
  EXPECT_EQ(heap.AllocContext(), 0u);
  EXPECT_EQ(heap.AllocUnits(1), 0u);
}

}  // namespace
}  // namespace kvr::ppm
