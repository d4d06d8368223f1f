// Fenwick-tree search, update and rescale of the adaptive frequency model.
#include "codec/frequency_model.h"

#include "codec/fenwick_search.h"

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
  uint32_t start = 0;
  const uint32_t symbol = FenwickFind(tree_.Data(), symbolCount_, searchTop_, f, start);
  decoder_->Decode(start, uint32_t(freq_[symbol]));
  freq_[symbol] += increment_;
  Add(increment_, symbol);
  if (total_ > limit_) Rescale();
  return symbol;
}

}  // namespace kvr
