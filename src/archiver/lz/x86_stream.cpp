// Buffer upkeep of the piecewise x86 filter: bytes are read a buffer at a time, scanned block by block
// as far as whole operands are held, and handed out up to where the scan stopped. At most an opcode
// and part of its operand wait for the next read.
#include "archiver/lz/x86_stream.h"

#include <algorithm>
#include <cstring>

#include "archiver/lz/x86_encoder.h"

namespace kvr::lzenc {

namespace {

constexpr size_t kBufferBytes = size_t(64) << 10;

}  // namespace

X86Stream::X86Stream(ByteSource& source, uint64_t size, uint64_t firstBlock, uint64_t windowSize, bool store)
    : source_(source),
      size_(size),
      firstBlock_(firstBlock),
      windowSize_(windowSize),
      store_(store),
      buffer_(size_t(std::min<uint64_t>(size, kBufferBytes))) {}

bool X86Stream::Refill() {
  // What was handed out goes; the unscanned tail moves to the front.
  std::memmove(buffer_.data(), buffer_.data() + handed_, filled_ - handed_);
  bufferStart_ += handed_;
  filled_ -= handed_;
  handed_ = 0;
  const size_t count = size_t(std::min<uint64_t>(buffer_.size() - filled_, size_ - (bufferStart_ + filled_)));
  // A check reads ahead of the real reads: the source need not keep anything of it.
  const std::span<uint8_t> into = std::span(buffer_).subspan(filled_, count);
  if (count == 0 || !(store_ ? source_.Read(into) : source_.Skim(into))) return false;
  filled_ += count;
  Scan();
  return fits_;
}

void X86Stream::Scan() {
  const uint64_t end = bufferStart_ + filled_;
  while (scan_ < end && fits_) {
    // The output block that holds scan_: the first one ends firstBlock_ bytes in, the rest a window on.
    const uint64_t blockStart =
        scan_ < firstBlock_ ? 0 : firstBlock_ + (scan_ - firstBlock_) / windowSize_ * windowSize_;
    const uint64_t blockEnd = std::min(size_, blockStart == 0 ? firstBlock_ : blockStart + windowSize_);
    const uint64_t heldEnd = std::min(end, blockEnd);
    const std::span<uint8_t> held =
        std::span(buffer_).subspan(size_t(scan_ - bufferStart_), size_t(heldEnd - scan_));
    const size_t stop = ScanX86Block(held, size_t(scan_ - blockStart), blockStart, size_t(blockEnd - blockStart),
                                     size_t(scan_ - blockStart), uint32_t(size_), store_, fits_);
    scan_ = blockStart + stop;
    if (scan_ < blockEnd) return;  // waiting for the rest of an operand, or failed
  }
}

bool X86Stream::Read(std::span<uint8_t> into) {
  while (!into.empty()) {
    const size_t ready = size_t(std::min(scan_, bufferStart_ + filled_) - bufferStart_);
    if (handed_ == ready) {
      if (!Refill()) return false;
      continue;
    }
    const size_t count = std::min(into.size(), ready - handed_);
    std::memcpy(into.data(), buffer_.data() + handed_, count);
    handed_ += count;
    into = into.subspan(count);
  }
  return true;
}

bool X86Stream::ReadToEnd() {
  while (bufferStart_ + filled_ < size_) {
    handed_ = size_t(std::min(scan_, bufferStart_ + filled_) - bufferStart_);
    if (!Refill()) return false;
  }
  return fits_;
}

}  // namespace kvr::lzenc
