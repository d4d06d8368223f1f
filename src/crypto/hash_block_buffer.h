// The message buffering and length padding that MD5, SHA-256 and SHA-512 share: whole blocks go to
// the hash's compression function straight from the caller's data, the rest waits in the buffer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvr {

template <size_t kBlockSize>
struct HashBlockBuffer {
  uint8_t block[kBlockSize];
  size_t used;
  uint64_t totalBytes;  // the message length; the padding writes it in bits
};

template <size_t kBlockSize, class Compress>
void AbsorbBytes(HashBlockBuffer<kBlockSize>& buffer, const uint8_t* data, size_t length, Compress compress) {
  if (length == 0) return;
  buffer.totalBytes += length;
  if (buffer.used != 0) {
    const size_t take = std::min(kBlockSize - buffer.used, length);
    std::memcpy(buffer.block + buffer.used, data, take);
    buffer.used += take;
    data += take;
    length -= take;
    if (buffer.used < kBlockSize) return;
    compress(buffer.block);
    buffer.used = 0;
  }
  for (; length >= kBlockSize; data += kBlockSize, length -= kBlockSize) compress(data);
  if (length != 0) std::memcpy(buffer.block, data, length);
  buffer.used = length;
}

enum class LengthOrder { kLittleEndian, kBigEndian };

// Appends the byte 0x80, zeros, and the message length in bits as a `lengthBytes`-wide number at the
// end of the last block, compressing one or two blocks.
template <size_t kBlockSize, class Compress>
void PadAndFinish(HashBlockBuffer<kBlockSize>& buffer, size_t lengthBytes, LengthOrder order, Compress compress) {
  const uint64_t bitsLow = buffer.totalBytes << 3;
  const uint64_t bitsHigh = buffer.totalBytes >> 61;
  buffer.block[buffer.used++] = 0x80;
  if (buffer.used > kBlockSize - lengthBytes) {
    std::memset(buffer.block + buffer.used, 0, kBlockSize - buffer.used);
    compress(buffer.block);
    buffer.used = 0;
  }
  std::memset(buffer.block + buffer.used, 0, kBlockSize - buffer.used);
  constexpr size_t kWordBytes = sizeof(uint64_t);
  for (size_t i = 0; i < lengthBytes && i < 2 * kWordBytes; ++i) {
    const uint64_t word = i < kWordBytes ? bitsLow : bitsHigh;
    const uint8_t value = uint8_t(word >> (8 * (i % kWordBytes)));
    buffer.block[order == LengthOrder::kBigEndian ? kBlockSize - 1 - i : kBlockSize - lengthBytes + i] = value;
  }
  compress(buffer.block);
}

}  // namespace kvr
