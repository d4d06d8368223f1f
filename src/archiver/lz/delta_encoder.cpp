// Delta filter residuals for byte channels, eight-predictor bytes and 16-bit samples.
#include "archiver/lz/delta_encoder.h"

#include <algorithm>

#include "format/little_endian.h"

namespace kvr::lzenc {

namespace {

// A predictor decision falls on every value whose count has all mask bits set, that is once every
// mask + 1 values. That is first after 256 values, after 512 once the predictor changed, and
// doubling while it holds, up to every 4096.
constexpr uint32_t kFirstPeriodMask = 255;
constexpr uint32_t kChangedPeriodMask = 511;
constexpr uint32_t kLongestPeriodMask = 0xFFF;
// Candidate 0 passes the byte unchanged, and candidate k subtracts it from the byte k positions
// back. So Bytes looks back four bytes and EightPredictors eight.
constexpr unsigned kByteCandidates = 5;
constexpr unsigned kEightCandidates = 9;

// Fewer distinct residual values counts as the better predictor.
unsigned DistinctValues(const std::array<uint32_t, 256>& histogram) {
  return unsigned(std::count_if(histogram.begin(), histogram.end(), [](uint32_t c) { return c != 0; }));
}

}  // namespace

// Resets all four channel states whatever `channels` is.
void DeltaEncoder::Start(DeltaType type, unsigned channels, unsigned initialPredictor) {
  type_ = type;
  channels_ = channels;
  for (Channel& channel : state_) {
    channel.histograms = {};
    channel.lastBytes = {};
    channel.wideHistograms = {};
    channel.lastWords = {};
    channel.predictor = initialPredictor;
    channel.periodMask = kFirstPeriodMask;
    channel.count = 0;
  }
}

uint8_t DeltaEncoder::ByteStep(Channel& channel, uint8_t value, unsigned candidates) {
  const auto& last = channel.lastBytes;
  // The residual uses the predictor and history from before this byte, as the decoder holds them:
  // last byte 10, value 7 and predictor 1 give 3.
  const uint8_t residual = channel.predictor == 0 ? value : uint8_t(last[channel.predictor - 1] - value);
  ++channel.histograms[0][value];
  for (unsigned k = 1; k < candidates; ++k) ++channel.histograms[k][uint8_t(last[k - 1] - value)];
  // Shifts the history by one place, keeping candidates - 1 previous bytes.
  for (unsigned k = candidates - 2; k > 0; --k) channel.lastBytes[k] = channel.lastBytes[k - 1];
  channel.lastBytes[0] = value;

  if ((channel.count & channel.periodMask) == channel.periodMask) {
    unsigned best = 0;
    unsigned fewest = DistinctValues(channel.histograms[0]);
    for (unsigned k = 1; k < candidates; ++k) {
      const unsigned distinct = DistinctValues(channel.histograms[k]);
      // Strict comparison, so on a tie the lowest candidate wins.
      if (distinct < fewest) {
        fewest = distinct;
        best = k;
      }
    }
    // A kept predictor takes mask 255 to 511, 1023, 2047 and then 4095, where (2 * 4095 + 1) &
    // 0xFFF stays 4095. A change drops the mask back to 511.
    channel.periodMask =
        best == channel.predictor ? (2 * channel.periodMask + 1) & kLongestPeriodMask : kChangedPeriodMask;
    channel.predictor = best;
    channel.histograms = {};
  }
  ++channel.count;
  return residual;
}

uint16_t DeltaEncoder::WordStep(Channel& channel, uint16_t value) {
  auto& last = channel.lastWords;
  // Here predictor k subtracts from the word k + 1 back. Predictor 3 and up leave the word as it
  // is.
  const uint16_t residual = channel.predictor < 3 ? uint16_t(last[channel.predictor] - value) : value;
  for (unsigned k = 0; k < 3; ++k) {
    const uint16_t d = uint16_t(last[k] - value);
    // Each candidate's residual is judged by the distinct values of its high byte plus those of
    // its low byte.
    ++channel.wideHistograms[2 * k][d >> 8];
    ++channel.wideHistograms[2 * k + 1][d & 255];
  }
  last[2] = last[1];
  last[1] = last[0];
  last[0] = value;

  // WordStep never changes periodMask, so words are decided every 256 from Start. The first
  // decision always picks one of the three differences.
  if ((channel.count & channel.periodMask) == channel.periodMask) {
    unsigned best = 0;
    unsigned fewest = 0;
    for (unsigned k = 0; k < 3; ++k) {
      const unsigned distinct =
          DistinctValues(channel.wideHistograms[2 * k]) + DistinctValues(channel.wideHistograms[2 * k + 1]);
      if (k == 0 || distinct < fewest) {
        fewest = distinct;
        best = k;
      }
    }
    channel.predictor = best;
    channel.wideHistograms = {};
  }
  ++channel.count;
  return residual;
}

void DeltaEncoder::Apply(std::span<uint8_t> block) {
  switch (type_) {
    case DeltaType::Bytes: {
      if (channels_ < 1 || channels_ > 4) return;
      // Bytes past the last whole channel group stay as they are: 10 bytes with 3 channels filter
      // 9. Channel 0 always takes the block's first byte.
      const size_t whole = block.size() - block.size() % channels_;
      for (size_t i = 0; i < whole; ++i)
        block[i] = ByteStep(state_[i % channels_], block[i], kByteCandidates);
      return;
    }
    case DeltaType::EightPredictors:
      for (uint8_t& byte : block) byte = ByteStep(state_[0], byte, kEightCandidates);
      return;
    case DeltaType::Words:
      // An odd last byte is left unfiltered.
      for (size_t i = 0; i + 1 < block.size(); i += 2) {
        StoreLe16(&block[i], WordStep(state_[0], LoadLe16(&block[i])));
      }
      return;
  }
}

}  // namespace kvr::lzenc
