// The only way packed data leaves the archive: serves an entry's packed bytes, never past its packed
// size, decrypts them when the entry is encrypted, and crosses into the next volume in the middle of
// a request when the entry continues there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/decoder.h"

namespace kvr {

class ArchiveEngine;

class InputStream final : public PackedInput {
 public:
  static constexpr size_t kBufferSize = 16384;

  explicit InputStream(ArchiveEngine& engine, uint8_t* buffer) : engine_(engine), buffer_(buffer) {}
  ~InputStream() override;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // nullptr when the buffer cannot be allocated.
  static InputStream* Create(ArchiveEngine& engine);

  int64_t Read(uint8_t* dest, size_t count) override;
  // The 16-byte aligned buffer the bit input fills.
  uint8_t* Buffer() { return buffer_; }

 private:
  ArchiveEngine& engine_;
  uint8_t* buffer_;
};

}  // namespace kvr
