// The PPM model's memory: one block of 12-byte units with 38 size-class free lists and a text area
// below the units. Where each request lands is part of the stream format (the encoder runs the same
// allocator and the model compares references with the text/units boundary), so the policies here
// are exact. References are 32-bit byte offsets from the heap's first byte; 0 means none.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/ppm/ppm_size_classes.h"

namespace kvr::ppm {

inline constexpr uint32_t kUnitSize = 12;
inline constexpr uint32_t kMaxHeapMegabytes = 1023;

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

// The heap's first byte and size as a value. A walk that keeps one in a local has both in registers
// across its stores to model records, which the compiler must otherwise assume could change them.
struct HeapSpan {
  uint8_t* base;
  uint32_t size;
  // True when [ref, ref + bytes) lies inside the heap. One comparison for both ends: ref 0 wraps to the
  // largest value and fails like a ref past the end.
  bool Holds(uint32_t ref, uint32_t bytes) const {
    return int64_t(uint32_t(ref - 1)) < int64_t(size) - int64_t(bytes);
  }
  // Forced inline: a separate copy reads as free of effects to the optimiser, which would drop the
  // calls to it.
  [[gnu::always_inline]] void Prefetch(uint32_t ref) const {
    if (ref < size) __builtin_prefetch(base + ref);
  }
};

// What the rare allocation paths did since the heap was created; tests use it to prove those paths ran.
struct HeapEvents {
  uint32_t mergePasses = 0;
  uint32_t textAreaBlocks = 0;  // blocks cut from the top of the text area
  uint32_t failedRequests = 0;
};

class PpmHeap {
 public:
  PpmHeap() = default;
  ~PpmHeap() { Release(); }
  PpmHeap(const PpmHeap&) = delete;
  PpmHeap& operator=(const PpmHeap&) = delete;

  // Keeps the heap (and its contents) when it already has megabytes << 20 bytes, else replaces it.
  // False when the memory can't be had; the heap is then empty (Size() 0).
  bool Allocate(uint32_t megabytes);
  void Release();
  // Empties the heap for a new model.
  void Init();

  // Allocation results are 0 or a block whose first unit lies inside the heap (free-list links are
  // checked when popped), so a one-unit block needs no further check.
  uint32_t AllocContext() {
    if (hiUnit_ != loUnit_) return hiUnit_ -= kUnitSize;
    if (lists_[0].head != 0) return Pop(0);
    return AllocRare(0);
  }
  // Takes n one-unit blocks at once from the top of the free units, which is where n AllocContext()
  // calls would find them while that area lasts: the k-th call's block is the returned reference
  // less k + 1 units. 0 (nothing taken) when they don't all fit there.
  uint32_t CutFromTop(uint32_t n) {
    const uint32_t bytes = n * kUnitSize;
    if (hiUnit_ - loUnit_ < bytes) return 0;
    hiUnit_ -= bytes;
    return hiUnit_ + bytes;
  }
  uint32_t AllocUnits(uint32_t nu);
  // Room for one more unit after oldNu units; 0 when none can be had (block kept). Most steps stay
  // within the block's class, which is decided here without a call.
  uint32_t ExpandUnits(uint32_t block, uint32_t oldNu) {
    if (oldNu < kMaxBlockUnits && kSizeClassTables.unitsToIndex[oldNu - 1] == kSizeClassTables.unitsToIndex[oldNu])
      return block;
    return MoveToLargerClass(block, oldNu);
  }
  uint32_t ShrinkUnits(uint32_t block, uint32_t oldNu, uint32_t newNu);
  void FreeUnits(uint32_t block, uint32_t nu);

  uint8_t* Base() { return base_; }
  const uint8_t* Base() const { return base_; }
  uint32_t Size() const { return size_; }
  uint32_t TextPos() const { return textPos_; }
  void SetTextPos(uint32_t pos) { textPos_ = pos; }
  uint32_t UnitsStart() const { return unitsStart_; }
  uint32_t LoUnit() const { return loUnit_; }
  uint32_t HiUnit() const { return hiUnit_; }
  int32_t GlueCount() const { return glueCount_; }
  uint32_t ListCount(unsigned i) const { return lists_[i].count; }
  uint32_t ListHead(unsigned i) const { return lists_[i].head; }
  const HeapEvents& Events() const { return events_; }
  HeapSpan Span() const { return HeapSpan{base_, size_}; }

  // Starts loading the record at `ref` into the cache (a hint; nothing is read when ref is outside).
  [[gnu::always_inline]] void Prefetch(uint32_t ref) const { Span().Prefetch(ref); }

  // A block reference handed in, or a free-list link, lay outside the heap, or the model that lives
  // in the heap met damage (MarkFailed). Sticky until Init().
  bool Failed() const { return failed_; }
  void MarkFailed() { failed_ = true; }
  // True when [ref, ref + bytes) lies inside the heap; records a failure otherwise.
  bool Holds(uint32_t ref, uint32_t bytes) {
    if (Span().Holds(ref, bytes)) return true;
    failed_ = true;
    return false;
  }

 private:
  struct FreeList {
    uint32_t count = 0;
    uint32_t head = 0;
  };

  // ExpandUnits when the block must move to the next class.
  uint32_t MoveToLargerClass(uint32_t block, uint32_t oldNu);
  void Insert(uint32_t block, unsigned i, uint32_t nu);
  uint32_t Pop(unsigned i);
  uint32_t AllocRare(unsigned i);
  void Split(uint32_t block, unsigned oldI, unsigned newI);
  void MergeFreeBlocks();
  // Appends the merged block `b` to the collected chain and returns the new tail.
  uint32_t CollectBlock(uint32_t b, uint32_t tail, uint32_t& head);
  void Redistribute(uint32_t chain);
  void CopyUnits(uint32_t to, uint32_t from, uint32_t nu) {
    std::memmove(base_ + to, base_ + from, size_t(nu) * kUnitSize);
  }

  uint8_t* base_ = nullptr;
  uint32_t size_ = 0;
  FreeList lists_[kSizeClasses];
  int32_t glueCount_ = 0;
  uint32_t textPos_ = 0;
  uint32_t unitsStart_ = 0;
  uint32_t loUnit_ = 0;
  uint32_t hiUnit_ = 0;
  bool failed_ = false;
  HeapEvents events_;
};

}  // namespace kvr::ppm
