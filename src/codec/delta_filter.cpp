// The byte and 16-bit variants of the delta filter and their predictor decisions.
#include "codec/delta_filter.h"

#include <cstring>

#include "format/little_endian.h"

namespace kvr {
namespace {

// A predictor decision happens when (count & mask) == mask, that is, every mask + 1 values. The
// first comes after 256 values; keeping the predictor doubles the period up to 4096, and changing
// it resets the period to 512.
constexpr uint32_t kMaxPeriodMask = 0xFFF;
constexpr uint32_t kChangedPeriodMask = 511;
constexpr uint32_t kFirstPeriodMask = 255;

// Counts the non-zero bins; the predictor whose residues take the fewest distinct values is
// chosen.
uint32_t DistinctValues(const uint32_t (&histogram)[256]) {
  uint32_t n = 0;
  for (uint32_t count : histogram) n += count != 0;
  return n;
}

void StartForBytes(DeltaChannel& c, uint32_t initialPredictor) {
  std::memset(c.histograms, 0, sizeof c.histograms);
  std::memset(c.lastBytes, 0, sizeof c.lastBytes);
  c.count = 0;
  c.predictor = initialPredictor;
  c.periodMask = kFirstPeriodMask;
}

void StartForWords(DeltaChannel& c, uint32_t initialPredictor) {
  std::memset(c.wideHistograms, 0, sizeof c.wideHistograms);
  std::memset(c.lastWords, 0, sizeof c.lastWords);
  c.count = 0;
  c.predictor = initialPredictor;
  c.periodMask = kFirstPeriodMask;
}

// One stored byte of a byte channel with `candidates` predictors (5 or 9). A predictor beyond the
// candidates (only an initial one can be) predicts nothing, as predictor 0 does.
uint8_t FilterByte(DeltaChannel& c, uint8_t x, uint32_t candidates) {
  // The history holds stored values, not inputs. For example, with predictor 1, lastBytes[0] = 10
  // and x = 7, the stored byte is 3.
  const uint8_t v = c.predictor != 0 && c.predictor < candidates ? uint8_t(c.lastBytes[c.predictor - 1] - x) : x;
  c.histograms[0][v] += 1;
  // Each candidate k >= 1 is scored on the difference between its history byte and v, counted
  // before the history shifts.
  for (uint32_t k = 1; k < candidates; ++k) c.histograms[k][uint8_t(c.lastBytes[k - 1] - v)] += 1;
  // With 5 candidates, lastBytes[0..3] keep the last four stored bytes, the newest at index 0.
  for (uint32_t k = candidates - 2; k > 0; --k) c.lastBytes[k] = c.lastBytes[k - 1];
  c.lastBytes[0] = v;
  if ((c.count & c.periodMask) == c.periodMask) {
    uint32_t best = 0;
    uint32_t fewest = DistinctValues(c.histograms[0]);
    for (uint32_t k = 1; k < candidates; ++k) {
      const uint32_t n = DistinctValues(c.histograms[k]);
      // The comparison is strict, so ties keep the lower index.
      if (n < fewest) best = k, fewest = n;
    }
    // For example, a kept predictor takes the mask from 255 to 511, 1023, 2047 and then 4095,
    // where it stays.
    c.periodMask = best == c.predictor ? (2 * c.periodMask + 1) & kMaxPeriodMask : kChangedPeriodMask;
    c.predictor = best;
    std::memset(c.histograms, 0, sizeof c.histograms);
  }
  c.count += 1;
  return v;
}

uint16_t FilterWord(DeltaChannel& c, uint16_t x) {
  // Every predictor below 3 uses history here, predictor 0 included; 3 or more stores x unchanged.
  const uint16_t v = c.predictor < 3 ? uint16_t(c.lastWords[c.predictor] - x) : x;
  for (uint32_t k = 0; k < 3; ++k) {
    const uint16_t d = uint16_t(c.lastWords[k] - v);
    // The high and low bytes are counted separately, so 256 bins suffice, and their distinct
    // counts are summed.
    c.wideHistograms[2 * k][d >> 8] += 1;
    c.wideHistograms[2 * k + 1][d & 0xFF] += 1;
  }
  c.lastWords[2] = c.lastWords[1];
  c.lastWords[1] = c.lastWords[0];
  c.lastWords[0] = v;
  // periodMask is never changed for words, so the decision stays at every 256 words.
  if ((c.count & c.periodMask) == c.periodMask) {
    uint32_t best = 0;
    uint32_t fewest = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t n = DistinctValues(c.wideHistograms[2 * k]) + DistinctValues(c.wideHistograms[2 * k + 1]);
      if (k == 0 || n < fewest) best = k, fewest = n;
    }
    c.predictor = best;
    std::memset(c.wideHistograms, 0, sizeof c.wideHistograms);
  }
  c.count += 1;
  return v;
}

}  // namespace

bool DeltaFilterSet::Allocate() { return !channels_.Empty() || channels_.Allocate(kChannels); }

// For the word type, only channel 0 is reset. For an unknown type nothing is reset, and Apply
// leaves the block unchanged.
void DeltaFilterSet::Start(uint32_t initialPredictor, uint32_t type, uint32_t channels) {
  type_ = type;
  channelCount_ = channels;
  if (type == kBytes || type == kEightPredictors) {
    for (uint32_t i = 0; i < kChannels; ++i) StartForBytes(channels_[i], initialPredictor);
  } else if (type == kWords) {
    StartForWords(channels_[0], initialPredictor);
  }
}

void DeltaFilterSet::Apply(uint8_t* block, size_t length) {
  switch (type_) {
    case kBytes:
      // Byte i goes to channel i mod n; a count outside 1 to kChannels leaves the block
      // unfiltered.
      if (channelCount_ >= 1 && channelCount_ <= kChannels) ApplyBytes(block, length, channelCount_, 5);
      break;
    case kWords: ApplyWords(block, length); break;
    case kEightPredictors: ApplyBytes(block, length, 1, 9); break;
    default: break;
  }
}

void DeltaFilterSet::ApplyBytes(uint8_t* block, size_t length, uint32_t channelCount, uint32_t candidates) {
  // The last length mod n bytes belong to no whole round of channels and stay as they are.
  const size_t whole = length - length % channelCount;
  for (size_t i = 0; i < whole; i += channelCount)
    for (uint32_t c = 0; c < channelCount; ++c) block[i + c] = FilterByte(channels_[c], block[i + c], candidates);
}

void DeltaFilterSet::ApplyWords(uint8_t* block, size_t length) {
  DeltaChannel& c = channels_[0];
  // An odd trailing byte is left unchanged.
  for (size_t i = 0; i + 1 < length; i += 2) {
    StoreLe16(block + i, FilterWord(c, LoadLe16(block + i)));
  }
}

}  // namespace kvr
