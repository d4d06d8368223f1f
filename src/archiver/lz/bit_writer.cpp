// Word-wise bit packing for the LZ stream and the raw bytes that travel inside it.
#include "archiver/lz/bit_writer.h"

namespace kvr::lzenc {

void BitWriter::Unstage() {
  bytes_.insert(bytes_.end(), stage_.begin(), stage_.begin() + ptrdiff_t(staged_));
  staged_ = 0;
}

std::vector<uint8_t> BitWriter::Finish() {
  if (pending_ > 0) EmitWord(uint32_t(accumulator_ << (kWordBits - pending_)));
  Unstage();
  accumulator_ = 0;
  pending_ = 0;
  drained_ = 0;
  std::vector<uint8_t> out;
  out.swap(bytes_);
  return out;
}

bool BitWriter::DrainTo(ByteSink& sink) {
  Unstage();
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
