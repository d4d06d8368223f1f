// The sliding window of the LZ decoders, handed on in blocks that end where the window wraps and at the
// end of an entry; filters work on a copy so they never disturb what matches copy from. It knows how
// much of it holds decoded data, so a damaged distance is refused instead of copying unwritten bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/aligned_array.h"
#include "codec/output_path.h"

namespace kvr {

class OutputWindow {
 public:
  explicit OutputWindow(OutputPath& path) : path_(path) {}
  ~OutputWindow() { Release(); }
  OutputWindow(const OutputWindow&) = delete;
  OutputWindow& operator=(const OutputWindow&) = delete;

  // Replaces the window by one of `size` bytes (a power of two). A solid entry may not change an
  // existing window: ERR_BAD_DATA. Allocation failure: ERR_NO_MEMORY, and the size becomes 0. The
  // decoder stores the code in the host.
  ErrorCode Allocate(uint32_t size, bool solid);
  uint32_t Size() const { return size_; }
  // Starts a non-solid entry: nothing decoded, nothing handed on.
  void Reset() {
    writePos_ = 0;
    flushPos_ = 0;
    partsDone_ = 0;
    history_ = 0;
  }

  void PutByte(uint8_t b) {
    data_[writePos_] = b;
    ++history_;
    if (++writePos_ == size_) Wrap();
  }
  // True when `distance` reaches only bytes that have been decoded and are still in the window.
  bool CanReach(uint32_t distance) const { return distance != 0 && distance <= history_ && distance <= size_; }
  // Repeats `length` bytes from `distance` back, byte by byte as far as they overlap. The caller has
  // checked the distance with CanReach().
  void CopyMatch(uint32_t length, uint32_t distance);

  // Room for a block written straight into the window; the caller then calls Advance().
  uint8_t* WriteCursor() { return data_ + writePos_; }
  uint32_t SpaceToEnd() const { return size_ - writePos_; }
  void Advance(uint32_t length);

  // Hands on the bytes decoded since the last flush, unless the entry's data has all been handed on.
  void Flush();
  // While an entry goes on, hands on a leading part of the bytes decoded since the last flush once
  // there are `kPartBytes` of them, so that the filter, the write and the CRC find them still in the
  // cache. The bytes handed on and their filtering are those that Flush() would give.
  static constexpr uint32_t kPartBytes = 1u << 17;
  void FlushPart() {
    if (Unflushed() >= kPartBytes) HandOnPart();
  }

  uint32_t WritePos() const { return writePos_; }

  // For decoder fast loops that keep the write position in a register and never reach the end:
  // the bytes, the decoded history, and the position the loop has written up to.
  uint8_t* Data() { return data_; }
  uint64_t History() const { return history_; }
  void MoveWritePos(uint32_t position) {
    history_ += position - writePos_;
    writePos_ = position;
  }

 private:
  void Wrap() {
    Flush();
    writePos_ = 0;
  }
  void HandOn(uint32_t from, uint32_t length, uint32_t partsDone);
  void Release();
  // A flush that ended at the window's end leaves flushPos_ there; the next block starts at 0.
  uint32_t NextFlushStart() const { return flushPos_ == size_ ? 0 : flushPos_; }
  // Wraps round to a large count when a flush that found the entry handed on left a block across the
  // window's end; HandOnPart() leaves such a block to Flush().
  uint32_t Unflushed() const { return writePos_ - NextFlushStart(); }
  void HandOnPart();

  OutputPath& path_;
  // Straight from the system on large pages where it can: matches reach anywhere in tens of
  // megabytes, and small pages would cost a fault per 4 KiB and an address-cache miss per far match.
  uint8_t* data_ = nullptr;
  AlignedArray<uint8_t> blockBuffer_;
  uint32_t size_ = 0;
  uint32_t writePos_ = 0;
  uint32_t flushPos_ = 0;
  uint32_t partsDone_ = 0;  // bytes of the block at flushPos_ handed on by HandOnPart()
  uint64_t history_ = 0;  // bytes decoded into the window since the last non-solid start
};

// Repeats `length` bytes from `distance` back when neither the source nor the target crosses the
// window's end. Wide moves never write past dest + length, whose bytes are still history.
inline void CopyWithin(uint8_t* dest, uint32_t length, uint32_t distance) {
  const uint8_t* src = dest - distance;
  if (distance >= 16 && length >= 16) {
    // The last move may overlap the one before it; its source lies wholly behind what it writes.
    uint8_t* const last = dest + length - 16;
    for (; dest < last; dest += 16, src += 16) std::memcpy(dest, src, 16);
    std::memcpy(last, last - distance, 16);
    return;
  }
  if (distance >= 8 && length >= 8) {
    uint8_t* const last = dest + length - 8;
    for (; dest < last; dest += 8, src += 8) std::memcpy(dest, src, 8);
    std::memcpy(last, last - distance, 8);
    return;
  }
  if (distance == 1) {
    std::memset(dest, *src, length);
    return;
  }
  for (uint32_t i = 0; i < length; ++i) dest[i] = src[i];
}

// Moves whole groups of kGroup bytes from `distance` back (no less) until `length` bytes are done.
template <uint32_t kGroup>
inline void CopyGroups(uint8_t* dest, uint32_t length, uint32_t distance) {
  const uint8_t* const end = dest + length;
  do {
    std::memcpy(dest, dest - distance, kGroup);
    dest += kGroup;
  } while (dest < end);
}

// The same as CopyWithin() for a target followed by at least kCopyOverrun bytes that hold no
// history: the last wide move may run past the end of the match, so short matches take one move.
constexpr uint32_t kCopyOverrun = 16;
inline void CopyWithinOverrun(uint8_t* dest, uint32_t length, uint32_t distance) {
  if (distance >= 16)
    CopyGroups<16>(dest, length, distance);
  else if (distance >= 8)
    CopyGroups<8>(dest, length, distance);
  else
    CopyWithin(dest, length, distance);
}

inline void OutputWindow::CopyMatch(uint32_t length, uint32_t distance) {
  uint8_t* window = data_;
  // Until the window first fills, the bytes after the write position have never been written.
  if (distance <= writePos_ && history_ == writePos_ && length + kCopyOverrun <= size_ - writePos_) {
    CopyWithinOverrun(window + writePos_, length, distance);
    writePos_ += length;
    history_ += length;
    return;
  }
  if (distance <= writePos_ && length < size_ - writePos_) {
    CopyWithin(window + writePos_, length, distance);
    writePos_ += length;
    history_ += length;
    return;
  }
  const uint32_t mask = size_ - 1;
  for (uint32_t i = 0; i < length; ++i) PutByte(window[(writePos_ - distance) & mask]);
}

}  // namespace kvr
