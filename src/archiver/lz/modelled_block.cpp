// Modelled block layout: flag 1, wide, initial predictor (3), filter channels - 1 (2), model
// channels - 1 (2), length (15); then the range-coded residuals and the few raw tail bytes.
#include "archiver/lz/modelled_block.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kvr::lzenc {

namespace {

// Layouts accumulate with the level: 3 below level 2, 5 at level 2, 10 at level 3 and 15 from
// level 4. The fields are wide, initial predictor, filter channels and model channels.
std::vector<ModelledLayout> LayoutsFor(unsigned level) {
  std::vector<ModelledLayout> layouts = {{false, 0, 1, 1}, {false, 1, 1, 1}, {true, 0, 1, 2}};
  if (level < 2) return layouts;
  layouts.push_back({false, 1, 2, 2});
  layouts.push_back({false, 1, 4, 4});
  if (level < 3) return layouts;
  layouts.push_back({false, 1, 3, 3});
  layouts.push_back({false, 1, 2, 1});
  layouts.push_back({false, 1, 4, 1});
  layouts.push_back({true, 0, 1, 1});
  layouts.push_back({true, 1, 1, 4});
  if (level < 4) return layouts;
  layouts.push_back({false, 0, 1, 2});
  layouts.push_back({false, 0, 1, 4});
  layouts.push_back({false, 1, 3, 1});
  layouts.push_back({false, 2, 1, 1});
  layouts.push_back({true, 0, 1, 4});
  return layouts;
}

}  // namespace

// Write uses the first modelChannels of these models, so a layout may not ask for more than
// kModelledModels.
ModelledBlockEncoder::ModelledBlockEncoder() : delta_(std::make_unique<DeltaEncoder>()) {
  for (unsigned i = 0; i < kModelledModels; ++i)
    models_.push_back(std::make_unique<AdaptiveModel>(kModelledSymbols, kModelledIncrement, kModelledLimit));
}

void ModelledBlockEncoder::Write(BitWriter& out, const ModelledLayout& layout,
                                 std::span<const uint8_t> bytes) {
  out.Write(1, 1);
  out.Write(layout.wide ? 1 : 0, 1);
  out.Write(layout.initialPredictor, kModelledPredictorBits);
  // Channel counts are sent minus one, so 1..4 fit in the field.
  out.Write(layout.filterChannels - 1u, kModelledChannelBits);
  out.Write(layout.modelChannels - 1u, kModelledChannelBits);
  out.Write(uint32_t(bytes.size()), kModelledLengthBits);

  residuals_.assign(bytes.begin(), bytes.end());
  delta_->Start(layout.wide ? DeltaType::Words : DeltaType::Bytes, layout.filterChannels,
                layout.initialPredictor);
  delta_->Apply(residuals_);

  const unsigned channels = layout.modelChannels;
  // Only the models in use are reset, so each block adapts from a fresh start.
  for (unsigned i = 0; i < channels; ++i) models_[i]->Reset();
  RangeEncoder coder(out);
  // Only a whole number of channel rounds is range coded. With 10 bytes and 4 channels, 8 are
  // coded and the last 2 go out raw after the flush.
  const size_t coded = residuals_.size() - residuals_.size() % channels;
  for (size_t i = 0; i < coded; ++i) models_[i % channels]->Encode(coder, residuals_[i]);
  coder.Flush();
  for (size_t i = coded; i < residuals_.size(); ++i) out.WriteByte(residuals_[i]);
}

// Stride 0 prices the bytes themselves. For stride s, the first s bytes cost 8 bits each and the
// rest cost their order-0 entropy. For example, four equal bytes at stride 0 give c = n = 4 and 0
// bits.
double ModelledBlockEncoder::EstimateBits(std::span<const uint8_t> bytes) {
  constexpr size_t kStrides[] = {0, 1, 2, 4};
  double best = 8.0 * double(bytes.size());
  for (size_t stride : kStrides) {
    std::array<uint32_t, 256> counts{};
    for (size_t i = stride; i < bytes.size(); ++i)
      ++counts[uint8_t(bytes[i] - (stride ? bytes[i - stride] : 0))];
    const double n = double(bytes.size() - stride);
    double bits = 8.0 * double(stride);
    for (uint32_t c : counts)
      if (c != 0) bits += double(c) * std::log2(n / c);
    best = std::min(best, bits);
  }
  return best;
}

// Encodes the block once per layout into a throwaway writer. Since bits starts at UINT64_MAX the
// first layout is always taken, and a later layout replaces it only when strictly smaller.
ModelledLayout ModelledBlockEncoder::Choose(std::span<const uint8_t> bytes, unsigned level, uint64_t& bits) {
  ModelledLayout best;
  bits = UINT64_MAX;
  for (const ModelledLayout& layout : LayoutsFor(level)) {
    BitWriter trial;
    Write(trial, layout, bytes);
    if (trial.BitCount() < bits) {
      bits = trial.BitCount();
      best = layout;
    }
  }
  return best;
}

}  // namespace kvr::lzenc
