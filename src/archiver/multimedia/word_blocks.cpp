// Block framing and stereo decorrelation. Each stretch of 4608 frames is coded whole or split in
// halves (down to 1152 frames) where the halves cost less; for two channels the encoder codes left,
// right, their difference and their halved sum, and keeps the cheapest pair the decoder can undo.
#include "archiver/multimedia/word_blocks.h"

#include <algorithm>
#include <array>
#include <vector>

#include "archiver/multimedia/channel_coding.h"

namespace kvr::audio {
namespace {

constexpr uint32_t kBlockFrames = kWordBlockFrames;
constexpr uint32_t kSplitLevels = 2;  // 4608 -> 2304 -> 1152
constexpr uint32_t kLengthBits = 13;
constexpr uint32_t kModeBits = 2;

enum Signal { kLeft, kRight, kSide, kMid, kSignals };
// Stereo modes 0-3 and the two signals each codes as its channels 0 and 1.
constexpr std::array<std::array<Signal, 2>, 4> kModes = {{{kLeft, kRight}, {kLeft, kSide}, {kRight, kSide}, {kMid, kSide}}};

int32_t SampleAt(std::span<const uint8_t> samples, size_t index) {
  return int16_t(uint16_t(samples[2 * index] | samples[2 * index + 1] << 8));
}

uint64_t HeaderBits(uint32_t n) { return 1 + kModeBits + (n == kBlockFrames ? 0 : kLengthBits); }

void WriteHeader(lzenc::BitWriter& out, uint32_t mode, uint32_t n) {
  out.Write(n == kBlockFrames ? 0 : 1, 1);
  out.Write(mode, kModeBits);
  if (n != kBlockFrames) out.Write(n, kLengthBits);
}

// One block as it will be written: its length, stereo mode and the coding of each channel.
struct PlannedBlock {
  uint32_t n = 0;
  uint32_t mode = 0;
  std::vector<ChannelCoding> channels;
  uint64_t bits = 0;
};

}  // namespace

class WordBlockWriter::Planner {
 public:
  explicit Planner(uint32_t channels) : channels_(channels), input_(channels, std::vector<int32_t>(kBlockFrames)) {
    for (auto& s : signals_) s.resize(kBlockFrames);
  }
  void SetSamples(std::span<const uint8_t> samples) { samples_ = samples; }

  // The blocks for the `n` frames from `start` (n <= 4608): whole or split, whichever is cheaper.
  uint64_t Plan(size_t start, uint32_t n, uint32_t level, std::vector<PlannedBlock>& plan) {
    PlannedBlock whole = Code(start, n);
    if (level < kSplitLevels && n > 1) {
      std::vector<PlannedBlock> halves;
      const uint32_t first = n / 2;
      const uint64_t bits = Plan(start, first, level + 1, halves) + Plan(start + first, n - first, level + 1, halves);
      if (bits < whole.bits) {
        plan.insert(plan.end(), std::make_move_iterator(halves.begin()), std::make_move_iterator(halves.end()));
        return bits;
      }
    }
    const uint64_t bits = whole.bits;
    plan.push_back(std::move(whole));
    return bits;
  }

 private:
  PlannedBlock Code(size_t start, uint32_t n) {
    for (uint32_t c = 0; c < channels_; ++c)
      for (uint32_t i = 0; i < n; ++i) input_[c][i] = SampleAt(samples_, (start + i) * channels_ + c);
    PlannedBlock block;
    block.n = n;
    block.bits = HeaderBits(n);
    if (channels_ == 2) {
      CodeStereo(block);
      return block;
    }
    for (uint32_t c = 0; c < channels_; ++c) {
      block.channels.push_back(coders_[0].Choose(std::span(input_[c]).first(n)));
      block.bits += block.channels.back().bits;
    }
    return block;
  }

  void CodeStereo(PlannedBlock& block) {
    const uint32_t n = block.n;
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t l = input_[0][i], r = input_[1][i];
      signals_[kLeft][i] = l;
      signals_[kRight][i] = r;
      signals_[kSide][i] = l - r;
      signals_[kMid][i] = (l + r) >> 1;
    }
    std::array<const ChannelCoding*, kSignals> codings{};
    for (int s = 0; s < kSignals; ++s) codings[s] = &coders_[s].Choose(std::span(signals_[s]).first(n));
    auto cost = [&](uint32_t mode) { return codings[kModes[mode][0]]->bits + codings[kModes[mode][1]]->bits; };
    for (uint32_t mode = 1; mode < kModes.size(); ++mode)
      if (cost(mode) < cost(block.mode)) block.mode = mode;
    block.bits += cost(block.mode);
    for (Signal s : kModes[block.mode]) block.channels.push_back(*codings[s]);
  }

  std::span<const uint8_t> samples_;
  uint32_t channels_;
  std::vector<std::vector<int32_t>> input_;
  std::array<std::vector<int32_t>, kSignals> signals_;
  std::array<ChannelCoder, kSignals> coders_;
};

WordBlockWriter::WordBlockWriter(uint32_t channels)
    : channels_(channels), planner_(std::make_unique<Planner>(channels)) {}

WordBlockWriter::~WordBlockWriter() = default;

void WordBlockWriter::Write(lzenc::BitWriter& out, std::span<const uint8_t> samples) {
  const size_t frames = samples.size() / (2 * size_t(channels_));
  planner_->SetSamples(samples);
  std::vector<PlannedBlock> plan;
  for (size_t start = 0; start < frames; start += kBlockFrames) {
    plan.clear();
    planner_->Plan(start, uint32_t(std::min<size_t>(kBlockFrames, frames - start)), 0, plan);
    for (const PlannedBlock& block : plan) {
      WriteHeader(out, block.mode, block.n);
      for (const ChannelCoding& coding : block.channels) ChannelCoder::Write(out, coding);
    }
  }
}

}  // namespace kvr::audio
