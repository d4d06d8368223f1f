// Memory ends of the encoders' streams: a source over a span and a sink that appends to a vector, for
// entries packed from memory and for tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archiver/writer_hooks.h"

namespace kvr {

class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> data) : data_(data) {}
  bool Read(std::span<uint8_t> into) override;
  bool Rewind() override {
    at_ = 0;
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
};

class VectorSink final : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>& out) : out_(out) {}
  bool Write(std::span<const uint8_t> bytes) override {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return true;
  }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace kvr
