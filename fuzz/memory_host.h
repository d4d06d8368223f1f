// A decoder host in memory for the fuzz targets: packed bytes come from a span, decoded bytes are
// kept (or only counted) in a vector, and the CRC register runs as in the extraction driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codec/decoder.h"
#include "util/crc32.h"

namespace kvr::fuzz {

class SpanInput final : public PackedInput {
 public:
  void Reset(std::span<const uint8_t> data) {
    data_ = data;
    pos_ = 0;
  }
  int64_t Read(uint8_t* dest, size_t count) override {
    const size_t n = count < data_.size() - pos_ ? count : data_.size() - pos_;
    if (n > 0) std::memcpy(dest, data_.data() + pos_, n);
    pos_ += n;
    return int64_t(n);
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

class MemoryHost final : public DecoderHost {
 public:
  // Prepares an entry of `unpackedSize` bytes packed as `packed`, the way the extraction driver does.
  void BeginEntry(std::span<const uint8_t> packed, uint64_t unpackedSize) {
    input_.Reset(packed);
    counters_ = EntryCounters{};
    counters_.unpackedSize = counters_.toWrite = unpackedSize;
    counters_.x86Bound = uint32_t(unpackedSize);
    counters_.crc = kCrcPreset;
    error_ = ERR_NONE;
    output.clear();
  }

  PackedInput& Input() override { return input_; }
  EntryCounters& Counters() override { return counters_; }
  ErrorCode GetErrorCode() const override { return error_; }
  void SetErrorCode(ErrorCode code) override { error_ = code; }
  bool WriteOutput(const uint8_t* data, size_t size) override {
    output.insert(output.end(), data, data + size);
    return true;
  }
  bool ReportProgress() override { return true; }

  std::vector<uint8_t> output;

 private:
  SpanInput input_;
  EntryCounters counters_;
  ErrorCode error_ = ERR_NONE;
};

}  // namespace kvr::fuzz
