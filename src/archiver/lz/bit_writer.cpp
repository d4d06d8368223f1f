// Word-wise bit packing for the LZ stream and the raw bytes that travel inside it.
#include "archiver/lz/bit_writer.h"

#include "format/little_endian.h"

namespace kvr::lzenc {

void BitWriter::Write(uint32_t value, unsigned count) {
  if (count == 0) return;
  const uint64_t mask = (uint64_t(1) << count) - 1;
  accumulator_ = (accumulator_ << count) | (value & mask);
  pending_ += count;
  if (pending_ >= 32) {
    pending_ -= 32;
    EmitWord(uint32_t(accumulator_ >> pending_));
    accumulator_ &= (uint64_t(1) << pending_) - 1;
  }
}

void BitWriter::EmitWord(uint32_t word) {
  uint8_t bytes[4];
  StoreLe32(bytes, word);
  bytes_.insert(bytes_.end(), bytes, bytes + sizeof bytes);
}

std::vector<uint8_t> BitWriter::Finish() {
  if (pending_ > 0) EmitWord(uint32_t(accumulator_ << (32 - pending_)));
  accumulator_ = 0;
  pending_ = 0;
  drained_ = 0;
  std::vector<uint8_t> out;
  out.swap(bytes_);
  return out;
}

bool BitWriter::DrainTo(ByteSink& sink) {
  if (bytes_.empty()) return true;
  const bool ok = sink.Write(bytes_);
  drained_ += bytes_.size();
  bytes_.clear();
  return ok;
}

bool BitWriter::FinishTo(ByteSink& sink) {
  const std::vector<uint8_t> last = Finish();
  return last.empty() || sink.Write(last);
}

}  // namespace kvr::lzenc
