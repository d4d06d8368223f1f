// Method 5 for the archive writer: a PCM WAVE file becomes the parameter header, its bytes before
// the samples, the coded samples and its bytes after them. Data that is not PCM WAVE of 8 or 16 bits
// is carried whole as leading raw bytes, so any file can be given to the method.
//
// The header is not part of the entry's output but enters its CRC first (CrcPrefix); the entry's
// unpacked size is the file's size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "archiver/writer_hooks.h"

namespace kvr {

class Method5Encoder final : public MethodEncoder {
 public:
  static constexpr uint8_t kMethod = 5;
  static constexpr size_t kHeaderBytes = 18;

  ErrorCode EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) override;
  std::span<const uint8_t> CrcPrefix() const override { return header_; }
  std::unique_ptr<MethodEncoder> Fresh() const override { return std::make_unique<Method5Encoder>(); }

 private:
  std::array<uint8_t, kHeaderBytes> header_{};
};

}  // namespace kvr
