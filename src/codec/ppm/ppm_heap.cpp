// Allocation, splitting and merging of the PPM heap's units. Every block reference that comes in from
// the model, and every free-list link read back from the heap, is checked against the heap's bounds.
#include "codec/ppm/ppm_heap.h"

#include "platform/large_block.h"

namespace kvr::ppm {
namespace {

constexpr uint32_t kFreeStamp = 0xFFFFFFFFu;
// Free block layout: stamp, next free block of the list, units in the block.
constexpr uint32_t kStampAt = 0;
constexpr uint32_t kNextAt = 4;
constexpr uint32_t kUnitsAt = 8;

constexpr int32_t kMergePeriod = 8192;  // text-area fallbacks between two merge passes
constexpr uint32_t kUnitsAreaDivisor = 96;
constexpr uint32_t kUnitsAreaUnitsPerDivisor = 84;  // 7/8 of the heap, in whole runs of 7 units

uint32_t UnitsOf(unsigned i) { return kSizeClassTables.indexToUnits[i]; }
unsigned IndexOf(uint32_t nu) { return kSizeClassTables.unitsToIndex[nu - 1]; }

}  // namespace

bool PpmHeap::Allocate(uint32_t megabytes) {
  if (megabytes > kMaxHeapMegabytes) megabytes = kMaxHeapMegabytes;  // a 10-bit field never asks more
  const uint32_t size = megabytes << 20;
  if (base_ != nullptr && size == size_) return true;
  Release();
  // The guard unit behind the heap never carries a free stamp (the block starts zeroed), so merging
  // stops at the heap's end.
  base_ = static_cast<uint8_t*>(AllocateLargeBlock(size_t(size) + kUnitSize));
  if (base_ == nullptr) return false;
  size_ = size;
  Init();
  return true;
}

void PpmHeap::Release() {
  FreeLargeBlock(base_, size_t(size_) + kUnitSize);
  base_ = nullptr;
  size_ = 0;
  textPos_ = unitsStart_ = loUnit_ = hiUnit_ = 0;
  for (FreeList& list : lists_) list = FreeList{};
}

void PpmHeap::Init() {
  for (FreeList& list : lists_) list = FreeList{};
  textPos_ = 0;
  glueCount_ = 0;
  hiUnit_ = size_;
  unitsStart_ = loUnit_ = hiUnit_ - size_ / kUnitsAreaDivisor * kUnitsAreaUnitsPerDivisor;
  failed_ = false;
}

void PpmHeap::Insert(uint32_t block, unsigned i, uint32_t nu) {
  if (!Holds(block, kUnitSize)) return;
  uint8_t* b = base_ + block;
  Store32(b + kStampAt, kFreeStamp);
  Store32(b + kNextAt, lists_[i].head);
  Store32(b + kUnitsAt, nu);
  lists_[i].head = block;
  ++lists_[i].count;
}

uint32_t PpmHeap::Pop(unsigned i) {
  const uint32_t block = lists_[i].head;
  if (!Holds(block, kUnitSize)) {
    lists_[i] = FreeList{};
    return 0;
  }
  lists_[i].head = Load32(base_ + block + kNextAt);
  --lists_[i].count;
  return block;
}

uint32_t PpmHeap::AllocUnits(uint32_t nu) {
  const unsigned i = IndexOf(nu);
  if (lists_[i].head != 0) return Pop(i);
  const uint32_t bytes = UnitsOf(i) * kUnitSize;
  if (loUnit_ + bytes <= hiUnit_) {
    const uint32_t block = loUnit_;
    loUnit_ += bytes;
    return block;
  }
  return AllocRare(i);
}

uint32_t PpmHeap::AllocRare(unsigned i) {
  if (glueCount_ == 0) {
    MergeFreeBlocks();
    if (lists_[i].head != 0) return Pop(i);
  }
  for (unsigned j = i + 1; j < kSizeClasses; ++j) {
    if (lists_[j].head == 0) continue;
    const uint32_t block = Pop(j);
    Split(block, j, i);
    return block;
  }
  --glueCount_;
  const uint32_t bytes = UnitsOf(i) * kUnitSize;
  if (int32_t(unitsStart_ - textPos_) > int32_t(bytes)) {
    unitsStart_ -= bytes;
    ++events_.textAreaBlocks;
    return unitsStart_;
  }
  ++events_.failedRequests;
  return 0;
}

void PpmHeap::Split(uint32_t block, unsigned oldI, unsigned newI) {
  uint32_t d = UnitsOf(oldI) - UnitsOf(newI);
  uint32_t p = block + UnitsOf(newI) * kUnitSize;
  unsigned k = IndexOf(d);
  if (UnitsOf(k) != d) {
    --k;
    Insert(p, k, UnitsOf(k));
    p += UnitsOf(k) * kUnitSize;
    d -= UnitsOf(k);
  }
  Insert(p, IndexOf(d), d);
}

uint32_t PpmHeap::MoveToLargerClass(uint32_t block, uint32_t oldNu) {
  if (oldNu >= kMaxBlockUnits) {  // no larger block exists; only a damaged model asks
    failed_ = true;
    return 0;
  }
  const unsigned i0 = IndexOf(oldNu);
  if (!Holds(block, oldNu * kUnitSize)) return 0;
  const uint32_t moved = AllocUnits(oldNu + 1);
  if (moved == 0) return 0;
  CopyUnits(moved, block, oldNu);
  Insert(block, i0, oldNu);
  return moved;
}

uint32_t PpmHeap::ShrinkUnits(uint32_t block, uint32_t oldNu, uint32_t newNu) {
  const unsigned i0 = IndexOf(oldNu);
  const unsigned i1 = IndexOf(newNu);
  if (i0 == i1) return block;
  if (!Holds(block, oldNu * kUnitSize)) return block;
  if (lists_[i1].head != 0) {
    const uint32_t moved = Pop(i1);
    if (moved == 0) return block;
    CopyUnits(moved, block, newNu);
    Insert(block, i0, UnitsOf(i0));
    return moved;
  }
  Split(block, i0, i1);
  return block;
}

void PpmHeap::FreeUnits(uint32_t block, uint32_t nu) {
  const unsigned i = IndexOf(nu);
  Insert(block, i, UnitsOf(i));
}

uint32_t PpmHeap::CollectBlock(uint32_t b, uint32_t tail, uint32_t& head) {
  uint8_t* node = base_ + b;
  uint32_t nu = Load32(node + kUnitsAt);
  for (;;) {
    const uint64_t after = uint64_t(b) + uint64_t(nu) * kUnitSize;
    // The guard unit at the heap's end stops a valid walk; anything beyond it is damage.
    if (after > size_) {
      failed_ = true;
      break;
    }
    uint8_t* next = base_ + after;
    if (Load32(next + kStampAt) != kFreeStamp) break;
    nu += Load32(next + kUnitsAt);
    Store32(next + kUnitsAt, 0);
  }
  Store32(node + kUnitsAt, nu);
  Store32(node + kNextAt, 0);
  if (tail == 0)
    head = b;
  else
    Store32(base_ + tail + kNextAt, b);
  return b;
}

void PpmHeap::MergeFreeBlocks() {
  ++events_.mergePasses;
  if (loUnit_ != hiUnit_) base_[loUnit_] = 0;
  uint32_t head = 0;
  uint32_t tail = 0;
  const uint32_t maxBlocks = size_ / kUnitSize;  // bounds the walk over damaged lists
  uint32_t walked = 0;
  for (unsigned i = 0; i < kSizeClasses && !failed_; ++i) {
    while (lists_[i].head != 0 && !failed_) {
      const uint32_t b = Pop(i);
      if (b == 0 || ++walked > maxBlocks) {
        failed_ = true;
        break;
      }
      if (Load32(base_ + b + kUnitsAt) == 0) continue;  // merged into an earlier block
      tail = CollectBlock(b, tail, head);
    }
  }
  if (failed_) {
    for (FreeList& list : lists_) list = FreeList{};
    return;
  }
  Redistribute(head);
  glueCount_ = kMergePeriod;
}

void PpmHeap::Redistribute(uint32_t chain) {
  uint32_t walked = 0;
  const uint32_t maxBlocks = size_ / kUnitSize;
  while (chain != 0 && !failed_) {
    if (!Holds(chain, kUnitSize) || ++walked > maxBlocks) return;
    uint32_t b = chain;
    chain = Load32(base_ + b + kNextAt);
    uint32_t sz = Load32(base_ + b + kUnitsAt);
    if (sz == 0) continue;
    if (!Holds(b, sz * kUnitSize)) return;
    for (; sz > kMaxBlockUnits; sz -= kMaxBlockUnits, b += kMaxBlockUnits * kUnitSize)
      Insert(b, kSizeClasses - 1, kMaxBlockUnits);
    unsigned i = IndexOf(sz);
    if (UnitsOf(i) != sz) {
      --i;
      const uint32_t k = sz - UnitsOf(i);
      Insert(b + UnitsOf(i) * kUnitSize, k - 1, k);
    }
    Insert(b, i, UnitsOf(i));
  }
}

}  // namespace kvr::ppm
