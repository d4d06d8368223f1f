// Range coding of 8-bit residuals with 256 contexts of two-nibble models per channel. The predictor
// is the decoder's own, so both sides switch predictors on the same samples.
#include "archiver/multimedia/byte_stream.h"

#include <deque>
#include <memory>
#include <vector>

#include "codec/multimedia/byte_predictor.h"

namespace kvr::audio {
namespace {

constexpr unsigned kNibbleSymbols = 16;
constexpr uint32_t kModelIncrement = 4;
constexpr uint32_t kModelLimit = 2048;
constexpr size_t kContexts = 256;
constexpr size_t kModelsPerContext = 1 + kNibbleSymbols;

}  // namespace

class ByteStreamWriter::ChannelCoder {
 public:
  ChannelCoder() {
    predictor_.Reset();
    for (size_t i = 0; i < kContexts * kModelsPerContext; ++i)
      models_.emplace_back(kNibbleSymbols, kModelIncrement, kModelLimit);
  }
  // Codes `sample` under `context` and returns its residual.
  uint8_t Code(lzenc::RangeEncoder& coder, uint8_t context, uint8_t sample) {
    const uint8_t residual = uint8_t(sample - predictor_.Prediction());
    predictor_.Step(residual);
    const size_t base = size_t(context) * kModelsPerContext;
    models_[base].Encode(coder, residual >> 4);
    models_[base + 1 + (residual >> 4)].Encode(coder, residual & 15);
    return residual;
  }

 private:
  BytePredictor predictor_;
  std::deque<lzenc::AdaptiveModel> models_;  // the models cannot move, so no vector
};

ByteStreamWriter::ByteStreamWriter(lzenc::BitWriter& out, uint32_t channels)
    : coder_(out), channels_(channels), contexts_(channels, 0) {
  for (uint32_t c = 0; c < channels; ++c) coders_.push_back(std::make_unique<ChannelCoder>());
}

ByteStreamWriter::~ByteStreamWriter() = default;

void ByteStreamWriter::Write(std::span<const uint8_t> samples) {
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint32_t c = uint32_t(i % channels_);
    if (channels_ == 2) {
      crossed_ = coders_[c]->Code(coder_, crossed_, samples[i]);
    } else {
      contexts_[c] = coders_[c]->Code(coder_, contexts_[c], samples[i]);
    }
  }
}

void ByteStreamWriter::Finish() { coder_.Flush(); }

}  // namespace kvr::audio
