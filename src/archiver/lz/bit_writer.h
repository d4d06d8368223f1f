// Bit output in the order the decoder's bit input takes it: bits fill 32-bit words from the most
// significant end, and every word is stored little-endian. Only whole words are ever emitted, because
// the first bits of a word live in its last byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archiver/writer_hooks.h"
#include "format/little_endian.h"

namespace kvr::lzenc {

class BitWriter {
 public:
  // Appends the low `count` bits of `value` (0 <= count <= 32), most significant first.
  void Write(uint32_t value, unsigned count) {
    if (count == 0) return;
    // Bits above the pending ones are left over from words already emitted; they shift out unread.
    accumulator_ = (accumulator_ << count) | (value & ((uint64_t(1) << count) - 1));
    pending_ += count;
    if (pending_ >= kWordBits) {
      pending_ -= kWordBits;
      EmitWord(uint32_t(accumulator_ >> pending_));
    }
  }
  void WriteByte(uint8_t value) { Write(value, 8); }

  uint64_t BitCount() const { return (drained_ + uint64_t(bytes_.size() + staged_)) * 8 + pending_; }
  // Pads the last word with zero bits and hands over the bytes; the writer is empty afterwards.
  std::vector<uint8_t> Finish();
  // Streaming: hands the whole words written so far to `sink` (false when it refuses them), and at
  // the end the padded last word too.
  bool DrainTo(ByteSink& sink);
  bool FinishTo(ByteSink& sink);

 private:
  static constexpr unsigned kWordBits = 32;
  static constexpr size_t kWordBytes = 4;
  static constexpr size_t kStageBytes = 4096;

  // Words gather in a small array and join bytes_ a few thousand at a time.
  void EmitWord(uint32_t word) {
    if (staged_ == stage_.size()) Unstage();
    StoreLe32(stage_.data() + staged_, word);
    staged_ += kWordBytes;
  }
  void Unstage();

  std::vector<uint8_t> bytes_;
  std::array<uint8_t, kStageBytes> stage_;
  size_t staged_ = 0;
  uint64_t drained_ = 0;      // bytes already handed to a sink
  uint64_t accumulator_ = 0;  // pending bits at the low end, oldest highest
  unsigned pending_ = 0;      // < 32 between calls
};

}  // namespace kvr::lzenc
