// Range-coded bytes, raw tail and delta filter of one modelled block.
#include "codec/modelled_block.h"

namespace kvr {

ErrorCode ModelledBlockDecoder::Init() {
  if (ready_) return ERR_NONE;
  for (FrequencyModel& model : models_) {
    if (model.Init(range_, lz::kModelledSymbols, lz::kModelledIncrement, lz::kModelledLimit) != ERR_NONE)
      return ERR_NO_MEMORY;
  }
  if (!filter_.Allocate()) return ERR_NO_MEMORY;
  ready_ = true;
  return ERR_NONE;
}

ErrorCode ModelledBlockDecoder::DecodeBlock(uint8_t* target, uint32_t length, const ModelledBlockHeader& header) {
  const uint32_t m = header.modelChannels;
  if (m == 0 || m > lz::kModelledModels) return ERR_BAD_DATA;
  for (uint32_t c = 0; c < m; ++c) models_[c].Reset();
  range_.Start();
  const uint32_t coded = length - length % m;
  uint32_t i = 0;
  // The range decoder and the bit reader store what they find damaged in the host.
  for (uint32_t c = 0; i < coded; ++i) {
    if (host_.GetErrorCode() != ERR_NONE) return host_.GetErrorCode();
    uint32_t symbol = 0;
    if (models_[c].Decode(symbol) != ERR_NONE) return ERR_BAD_DATA;
    target[i] = uint8_t(symbol);
    if (++c == m) c = 0;
  }
  if (host_.GetErrorCode() != ERR_NONE) return host_.GetErrorCode();
  // The bytes that make no whole round of channels follow the range-coded data directly.
  for (; i < length; ++i) target[i] = uint8_t(input_.ReadBits(8));
  if (header.wide) {
    filter_.Start(header.initialPredictor, DeltaFilterSet::kWords, 1);
  } else {
    filter_.Start(header.initialPredictor, DeltaFilterSet::kBytes, header.filterChannels);
  }
  filter_.Apply(target, length);
  return ERR_NONE;
}

}  // namespace kvr
