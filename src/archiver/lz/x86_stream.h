// An entry read through the x86 filter alone, in pieces of any size: the filter needs no more of the
// entry at once than an operand, so a small buffer stands in for the decoder's whole output blocks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archiver/writer_hooks.h"

namespace kvr::lzenc {

class X86Stream {
 public:
  // The entry of `size` bytes from `source`, whose output blocks are as ForEachOutputBlock has them.
  // With `store` false the bytes are only checked, as for a first pass over the entry.
  X86Stream(ByteSource& source, uint64_t size, uint64_t firstBlock, uint64_t windowSize, bool store);

  // The next bytes of the entry, filtered. False when the source fails or asked for more than the
  // entry holds, or when an operand cannot be represented (Fits() then tells).
  bool Read(std::span<uint8_t> into);
  // Reads the rest of the entry; false as for Read.
  bool ReadToEnd();
  bool Fits() const { return fits_; }

 private:
  bool Refill();
  void Scan();

  ByteSource& source_;
  uint64_t size_;
  uint64_t firstBlock_;
  uint64_t windowSize_;
  bool store_;
  bool fits_ = true;
  std::vector<uint8_t> buffer_;
  uint64_t bufferStart_ = 0;  // entry offset of buffer_[0]
  size_t filled_ = 0;         // bytes of buffer_ read from the source
  size_t handed_ = 0;         // bytes of buffer_ given out
  uint64_t scan_ = 0;         // entry offset where the scan goes on; the bytes before it are final
};

}  // namespace kvr::lzenc
