// Block framing and stereo decorrelation. For two channels the encoder codes left, right, their
// difference and their halved sum, and keeps the cheapest pair the decoder can undo.
#include "archiver/multimedia/word_blocks.h"

#include <algorithm>
#include <array>
#include <vector>

#include "archiver/multimedia/channel_coding.h"

namespace kvr::audio {
namespace {

constexpr uint32_t kBlockFrames = 4608;
constexpr uint32_t kLengthBits = 13;
constexpr uint32_t kModeBits = 2;

enum Signal { kLeft, kRight, kSide, kMid, kSignals };
// Stereo modes 0-3 and the two signals each codes as its channels 0 and 1.
constexpr std::array<std::array<Signal, 2>, 4> kModes = {{{kLeft, kRight}, {kLeft, kSide}, {kRight, kSide}, {kMid, kSide}}};

int32_t SampleAt(std::span<const uint8_t> samples, size_t index) {
  return int16_t(uint16_t(samples[2 * index] | samples[2 * index + 1] << 8));
}

void WriteHeader(lzenc::BitWriter& out, uint32_t mode, uint32_t n) {
  out.Write(n == kBlockFrames ? 0 : 1, 1);
  out.Write(mode, kModeBits);
  if (n != kBlockFrames) out.Write(n, kLengthBits);
}

void WriteStereoBlock(lzenc::BitWriter& out, std::array<std::vector<int32_t>, kSignals>& signals,
                      std::array<ChannelCoder, kSignals>& coders, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t l = signals[kLeft][i], r = signals[kRight][i];
    signals[kSide][i] = l - r;
    signals[kMid][i] = (l + r) >> 1;
  }
  std::array<const ChannelCoding*, kSignals> codings{};
  for (int s = 0; s < kSignals; ++s) codings[s] = &coders[s].Choose(std::span(signals[s]).first(n));
  uint32_t best = 0;
  for (uint32_t mode = 1; mode < kModes.size(); ++mode) {
    const uint64_t bits = codings[kModes[mode][0]]->bits + codings[kModes[mode][1]]->bits;
    if (bits < codings[kModes[best][0]]->bits + codings[kModes[best][1]]->bits) best = mode;
  }
  WriteHeader(out, best, n);
  for (Signal s : kModes[best]) ChannelCoder::Write(out, *codings[s]);
}

}  // namespace

void WriteWordBlocks(lzenc::BitWriter& out, std::span<const uint8_t> samples, uint32_t channels) {
  const size_t frames = samples.size() / (2 * size_t(channels));
  const bool stereo = channels == 2;
  std::vector<std::vector<int32_t>> input(stereo ? 0 : channels, std::vector<int32_t>(kBlockFrames));
  std::array<std::vector<int32_t>, kSignals> signals;
  std::array<ChannelCoder, kSignals> coders;
  ChannelCoder coder;
  for (auto& s : signals) s.resize(kBlockFrames);
  for (size_t start = 0; start < frames; start += kBlockFrames) {
    const uint32_t n = uint32_t(std::min<size_t>(kBlockFrames, frames - start));
    for (uint32_t c = 0; c < channels; ++c) {
      std::vector<int32_t>& target = stereo ? signals[c] : input[c];
      for (uint32_t i = 0; i < n; ++i) target[i] = SampleAt(samples, (start + i) * channels + c);
    }
    if (stereo) {
      WriteStereoBlock(out, signals, coders, n);
      continue;
    }
    WriteHeader(out, 0, n);
    for (uint32_t c = 0; c < channels; ++c) ChannelCoder::Write(out, coder.Choose(std::span(input[c]).first(n)));
  }
}

}  // namespace kvr::audio
