// Test doubles for the codec: a decoder host over byte vectors, a writer that packs bits the way the
// bit reader takes them (32-bit little-endian words, most significant bit first), and a small range
// encoder for building modelled data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "util/crc32.h"

namespace kvr::test {

class VectorInput final : public PackedInput {
 public:
  void Reset(std::vector<uint8_t> data) {
    data_ = std::move(data);
    pos_ = 0;
    requests.clear();
  }
  int64_t Read(uint8_t* dest, size_t count) override {
    requests.push_back(count);
    const size_t n = std::min(count, data_.size() - pos_);
    if (n > 0) std::memcpy(dest, data_.data() + pos_, n);
    pos_ += n;
    return int64_t(n);
  }
  std::vector<size_t> requests;

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

class FakeHost final : public DecoderHost {
 public:
  // Prepares an entry the way the extraction driver does.
  void BeginEntry(std::vector<uint8_t> packed, uint64_t unpackedSize) {
    input.Reset(std::move(packed));
    counters = EntryCounters{};
    counters.unpackedSize = counters.toWrite = unpackedSize;
    counters.x86Bound = uint32_t(unpackedSize);
    counters.crc = kCrcPreset;
    output.clear();
    blocks.clear();
    progressReports = 0;
  }

  PackedInput& Input() override { return input; }
  EntryCounters& Counters() override { return counters; }
  ErrorCode GetErrorCode() const override { return error; }
  void SetErrorCode(ErrorCode code) override { error = code; }
  bool WriteOutput(const uint8_t* data, size_t size) override {
    if (size == 0) return true;
    blocks.push_back(size);
    if (failWrites) {
      error = ERR_WRITE;
      return false;
    }
    if (!noWrite) output.insert(output.end(), data, data + size);
    return true;
  }
  bool ReportProgress() override {
    ++progressReports;
    if (refuseProgress) {
      error = ERR_CANCELLED;
      return false;
    }
    return true;
  }

  VectorInput input;
  EntryCounters counters;
  ErrorCode error = ERR_NONE;
  std::vector<uint8_t> output;
  std::vector<size_t> blocks;  // sizes of the non-empty blocks handed on
  int progressReports = 0;
  bool noWrite = false;
  bool failWrites = false;
  bool refuseProgress = false;
};

class BitWriter {
 public:
  // Appends the low `bits` bits of `value`, most significant first.
  BitWriter& Put(uint32_t value, uint32_t bits) {
    for (uint32_t i = bits; i-- > 0;) {
      word_ = word_ << 1 | ((value >> i) & 1);
      if (++used_ == 32) FlushWord();
    }
    return *this;
  }
  // Appends a bit string such as "0110"; spaces are ignored.
  BitWriter& Bits(const std::string& text) {
    for (char c : text)
      if (c == '0' || c == '1') Put(uint32_t(c - '0'), 1);
    return *this;
  }
  uint64_t BitCount() const { return bytes_.size() * 8 + used_; }
  // The stream so far, the last word padded with zero bits.
  std::vector<uint8_t> Finish() const {
    std::vector<uint8_t> out = bytes_;
    if (used_ > 0) {
      const uint32_t w = word_ << (32 - used_);
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    }
    return out;
  }

 private:
  void FlushWord() {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(word_ >> (8 * i)));
    word_ = 0;
    used_ = 0;
  }
  std::vector<uint8_t> bytes_;
  uint32_t word_ = 0;
  uint32_t used_ = 0;
};

// Carry-less range encoder that mirrors the decoder's renormalisation byte for byte.
class TestRangeEncoder {
 public:
  explicit TestRangeEncoder(BitWriter& out) : out_(out) {}
  void Encode(uint32_t start, uint32_t size, uint32_t total) {
    range_ /= total;
    low_ += start * range_;
    range_ *= size;
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= (1u << 24)) {
        if (range_ >= (1u << 16)) return;
        range_ = (0 - low_) & 0xFFFF;
      }
      Shift();
    }
  }
  void Finish() {
    for (int i = 0; i < 4; ++i) Shift();
  }

 private:
  void Shift() {
    out_.Put(low_ >> 24, 8);
    low_ <<= 8;
    range_ <<= 8;
  }
  BitWriter& out_;
  uint32_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
};

// Range-codes bytes with fresh 256-symbol models (increment 8), mirroring the decoder: each model
// channel's symbol gets the interval its model gives it at that point.
class ModelledEncoder {
 public:
  ModelledEncoder(BitWriter& w, uint32_t channels) : enc_(w), freq_(channels, std::vector<uint32_t>(256, 8)) {}
  void Put(uint32_t channel, uint8_t b) {
    std::vector<uint32_t>& f = freq_[channel];
    const uint32_t start = std::accumulate(f.begin(), f.begin() + b, 0u);
    enc_.Encode(start, f[b], std::accumulate(f.begin(), f.end(), 0u));
    f[b] += 8;  // few enough symbols that no rescale happens
  }
  void Finish() { enc_.Finish(); }

 private:
  TestRangeEncoder enc_;
  std::vector<std::vector<uint32_t>> freq_;
};

inline uint32_t CrcOf(const std::vector<uint8_t>& data) { return UpdateCrc32(kCrcPreset, data.data(), data.size()); }

}  // namespace kvr::test
