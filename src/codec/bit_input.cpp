// Buffer management of the bit reader: the entry start fill, the refill that keeps the last eight
// words, and the detection of reads beyond the packed data.
#include "codec/bit_input.h"

#include <cstring>

#include "util/aligned_block.h"

namespace kvr {

BitInput::~BitInput() { FreeAligned(buffer_); }

bool BitInput::Allocate() {
  if (buffer_ != nullptr) return true;
  buffer_ = static_cast<uint8_t*>(AllocateAligned(kBufferBytes));
  if (buffer_ == nullptr) return false;
  // Lookahead past the end of short data then sees zeros, never uninitialised memory.
  std::memset(buffer_, 0, kBufferBytes);
  return true;
}

// Asks the stream for `count` bytes at `offset`; the bytes it does not deliver are zeroed so that a
// damaged stream decodes the same way whatever was read before.
size_t BitInput::Fill(size_t offset, size_t count) {
  const int64_t got = host_.Input().Read(buffer_ + offset, count);
  const size_t delivered = got > 0 ? size_t(got) : 0;
  if (delivered < count) std::memset(buffer_ + offset + delivered, 0, count - delivered);
  return delivered;
}

void BitInput::StartEntry() {
  validBytes_ = Fill(0, kBufferBytes);
  wordIndex_ = 0;
  bitOffset_ = 0;
  LoadWindow();
}

void BitInput::Refill() {
  // A well-formed stream never consumes bits beyond its packed data; one that does has been damaged
  // or truncated, and would otherwise go on decoding zeros for ever.
  const uint64_t consumedBits = uint64_t(kRefillWord) * 32 + bitOffset_;
  if (consumedBits > uint64_t(validBytes_) * 8 && host_.GetErrorCode() == ERR_NONE)
    host_.SetErrorCode(ERR_BAD_DATA);
  const size_t keepFrom = size_t(kRefillWord) * 4;
  const size_t keptValid = validBytes_ > keepFrom ? validBytes_ - keepFrom : 0;
  std::memmove(buffer_, buffer_ + keepFrom, kKeptBytes);
  const size_t delivered = Fill(kKeptBytes, kBufferBytes - kKeptBytes);
  // New bytes only continue the data when the kept words were all real.
  validBytes_ = keptValid == kKeptBytes ? kKeptBytes + delivered : keptValid;
  wordIndex_ -= kRefillWord;
}

}  // namespace kvr
