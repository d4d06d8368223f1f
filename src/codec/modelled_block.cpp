// Range-coded bytes, raw tail and delta filter of one modelled block.
#include "codec/modelled_block.h"

namespace kvr {

ErrorCode ModelledBlockDecoder::Init() {
  if (ready_) return ERR_NONE;
  for (FrequencyModel& model : models_)
    if (model.Init(range_, host_, kSymbols, kIncrement, kLimit) != ERR_NONE) return ERR_NO_MEMORY;
  if (!filter_.Allocate()) return ERR_NO_MEMORY;
  ready_ = true;
  return ERR_NONE;
}

void ModelledBlockDecoder::DecodeBlock(uint8_t* target, uint32_t length, const ModelledBlockHeader& header) {
  const uint32_t m = header.modelChannels;
  if (m == 0 || m > kModels) {
    host_.SetErrorCode(ERR_BAD_DATA);
    return;
  }
  for (uint32_t c = 0; c < m; ++c) models_[c].Reset();
  range_.Start();
  const uint32_t coded = length - length % m;
  uint32_t i = 0;
  for (uint32_t c = 0; i < coded && host_.GetErrorCode() == ERR_NONE; ++i) {
    target[i] = uint8_t(models_[c].Decode());
    if (++c == m) c = 0;
  }
  if (host_.GetErrorCode() != ERR_NONE) return;
  // The bytes that make no whole round of channels follow the range-coded data directly.
  for (; i < length; ++i) target[i] = uint8_t(input_.ReadBits(8));
  if (header.wide) {
    filter_.Start(header.initialPredictor, DeltaFilterSet::kWords, 1);
  } else {
    filter_.Start(header.initialPredictor, DeltaFilterSet::kBytes, header.filterChannels);
  }
  filter_.Apply(target, length);
}

}  // namespace kvr
