// Fenwick-tree search, update and halving of the 16-symbol nibble models, and the table reset (a copy
// of one fresh model, whose tree is built once).
#include "codec/multimedia/byte_model_table.h"

#include "format/fenwick_search.h"

namespace kvr {
namespace {

static_assert(NibbleModel::kLimit + NibbleModel::kIncrement <= 0xFFFF, "counts must fit 16 bits");

constexpr uint32_t kSearchTop = NibbleModel::kSymbols / 2;

uint32_t LowBit(uint32_t i) { return i & (0 - i); }

NibbleModel FreshModel() {
  NibbleModel model;
  model.Reset();
  return model;
}

}  // namespace

void NibbleModel::Reset() {
  for (uint32_t i = 0; i < kSymbols; ++i) {
    freq_[i] = uint16_t(kIncrement);
    tree_[i] = 0;
  }
  tree_[0] = uint16_t(kIncrement);
  for (uint32_t j = 1; j < kSymbols; ++j) Add(int32_t(kIncrement), j);
  total_ = uint16_t(kSymbols * kIncrement);
}

// Counts stay within 0..kLimit + kIncrement, so the 16-bit sums never wrap.
void NibbleModel::Add(int32_t delta, uint32_t index) {
  if (index == 0) {
    tree_[0] = uint16_t(tree_[0] + delta);
  } else {
    for (uint32_t i = index; i < kSymbols; i += LowBit(i)) tree_[i] = uint16_t(tree_[i] + delta);
  }
  total_ = uint16_t(total_ + delta);
}

void NibbleModel::Rescale() {
  for (uint32_t i = 0; i < kSymbols; ++i) {
    const uint32_t half = freq_[i] / 2u;
    Add(-int32_t(half), i);
    freq_[i] = uint16_t(freq_[i] - half);
  }
}

uint32_t NibbleModel::Decode(RangeDecoder& decoder) {
  const uint32_t f = decoder.GetCount(total_);
  if (f >= total_) return kInvalid;
  uint32_t start = 0;
  const uint32_t symbol = FenwickFind(tree_, kSymbols, kSearchTop, f, start);
  decoder.Decode(start, freq_[symbol]);
  freq_[symbol] = uint16_t(freq_[symbol] + kIncrement);
  Add(int32_t(kIncrement), symbol);
  if (total_ > kLimit) Rescale();
  return symbol;
}

void ByteModelTable::Reset() {
  static const NibbleModel fresh = FreshModel();
  for (auto& byteModels : models_)
    for (NibbleModel& model : byteModels) model = fresh;
}

}  // namespace kvr
