// Fenwick-tree search, update and rescale of the adaptive frequency model.
#include "codec/frequency_model.h"

namespace kvr {
namespace {

uint32_t LowBit(uint32_t i) { return i & (0 - i); }

}  // namespace

ErrorCode FrequencyModel::Init(RangeDecoder& decoder, DecoderHost& host, uint32_t symbolCount,
                               int32_t increment, uint32_t limit) {
  decoder_ = &decoder;
  host_ = &host;
  increment_ = increment;
  limit_ = limit;
  if (!tree_.Allocate(symbolCount) || !freq_.Allocate(symbolCount)) {
    tree_.Free();
    freq_.Free();
    symbolCount_ = 0;
    return ERR_NO_MEMORY;
  }
  symbolCount_ = symbolCount;
  uint32_t power = 1;
  while (power < symbolCount) power <<= 1;
  searchTop_ = power / 2;
  Reset();
  return ERR_NONE;
}

void FrequencyModel::Reset() {
  for (uint32_t i = 0; i < symbolCount_; ++i) {
    freq_[i] = increment_;
    tree_[i] = 0;
  }
  tree_[0] = uint32_t(increment_);
  for (uint32_t j = 1; j < symbolCount_; ++j) Add(increment_, j);
  total_ = symbolCount_ * uint32_t(increment_);
}

void FrequencyModel::Add(int32_t delta, uint32_t index) {
  if (index == 0) {
    tree_[0] += uint32_t(delta);
  } else {
    for (uint32_t i = index; i < symbolCount_; i += LowBit(i)) tree_[i] += uint32_t(delta);
  }
  total_ += uint32_t(delta);
}

uint32_t FrequencyModel::StartOf(uint32_t symbol) const {
  if (symbol == 0) return 0;
  uint32_t sum = tree_[0];
  for (uint32_t i = symbol - 1; i != 0; i &= i - 1) sum += tree_[i];
  return sum;
}

void FrequencyModel::Rescale() {
  for (uint32_t i = 0; i < symbolCount_; ++i) {
    const int32_t half = freq_[i] / 2;
    Add(-half, i);
    freq_[i] -= half;
  }
}

uint32_t FrequencyModel::Decode() {
  const uint32_t f = decoder_->GetCount(total_);
  if (f >= total_) {
    host_->SetErrorCode(ERR_BAD_DATA);
    return 0;
  }
  uint32_t symbol = 0;
  uint32_t start = 0;
  if (f >= tree_[0]) {
    // Largest pos whose prefix sum over freq_[1..pos] stays below a; the symbol follows it.
    const uint32_t wanted = f - tree_[0] + 1;
    uint32_t a = wanted;
    uint32_t pos = 0;
    for (uint32_t step = searchTop_; step != 0; step >>= 1) {
      if (pos + step < symbolCount_ && tree_[pos + step] < a) {
        pos += step;
        a -= tree_[pos];
      }
    }
    symbol = pos + 1;
    start = tree_[0] + (wanted - a);  // tree_[0] + prefix(pos)
  }
  decoder_->Decode(start, uint32_t(freq_[symbol]));
  freq_[symbol] += increment_;
  Add(increment_, symbol);
  if (total_ > limit_) Rescale();
  return symbol;
}

}  // namespace kvr
