// Window allocation and the flush rules that fix where output blocks begin and end.
#include "codec/output_window.h"

#include "platform/large_block.h"

namespace kvr {

ErrorCode OutputWindow::Allocate(uint32_t size, bool solid) {
  if (solid && size_ != 0) return ERR_BAD_DATA;
  Release();
  Reset();
  data_ = static_cast<uint8_t*>(AllocateLargeBlock(size));
  if (data_ != nullptr) size_ = size;
  if (data_ == nullptr || !blockBuffer_.Allocate(size)) {
    Release();
    return ERR_NO_MEMORY;
  }
  return ERR_NONE;
}

void OutputWindow::Release() {
  FreeLargeBlock(data_, size_);
  data_ = nullptr;
  blockBuffer_.Free();
  size_ = 0;
}

void OutputWindow::Advance(uint32_t length) {
  writePos_ += length;
  history_ += length;
  if (writePos_ >= size_) Wrap();
}

void OutputWindow::HandOn(uint32_t from, uint32_t length, uint32_t partsDone) {
  path_.WriteBlock(data_ + from, blockBuffer_.Data(), length, partsDone);
  EntryCounters& counters = path_.Host().Counters();
  counters.toWrite -= length;  // may pass below 0 after a final match that overruns the entry
}

void OutputWindow::Flush() {
  if (int64_t(path_.Host().Counters().toWrite) <= 0) return;
  if (writePos_ == size_ && flushPos_ == size_) {
    HandOn(0, size_, 0);
    flushPos_ = 0;
    partsDone_ = 0;
    return;
  }
  if (writePos_ < flushPos_) {
    HandOn(flushPos_, size_ - flushPos_, partsDone_);
    HandOn(0, writePos_, 0);
  } else {
    HandOn(flushPos_, writePos_ - flushPos_, partsDone_);
  }
  flushPos_ = writePos_;
  partsDone_ = 0;
}

void OutputWindow::HandOnPart() {
  const uint32_t from = NextFlushStart();
  EntryCounters& counters = path_.Host().Counters();
  // Flush() alone hands on the bytes that may reach the entry's end (they go out whole or not at all)
  // and blocks across the window's end.
  if (writePos_ < from || int64_t(counters.toWrite) <= int64_t(writePos_ - from) || !path_.CanWriteParts()) return;
  const auto handed = uint32_t(path_.WritePart(data_ + from, blockBuffer_.Data(), writePos_ - from));
  counters.toWrite -= handed;
  flushPos_ = from + handed;
  partsDone_ += handed;
}

}  // namespace kvr
