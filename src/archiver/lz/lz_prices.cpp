// Symbol prices from a block's symbol counts, and the per-length and per-slot tables built from them so that
// pricing a choice is a few lookups.
#include "archiver/lz/lz_prices.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kvr::lzenc {

namespace {

// First estimates, in bits.
constexpr Price kFirstLiteralBits = 7;
constexpr Price kFirstMatchSymbolBits = 8;
constexpr Price kFirstRepeatSymbolBits = 5;
constexpr Price kFirstLengthCodeBits = 3;
constexpr Price kFirstSlotCodeBits = 5;

// A symbol costs log2(total / count) bits, the length an ideal code would give it; one the counted
// block did not use is priced as if it had been seen half a time.
template <size_t N>
void PricesFromCounts(std::span<const uint32_t> counts, std::array<Price, N>& prices) {
  uint64_t total = 0;
  for (uint32_t count : counts) total += count;
  constexpr double kUnusedCount = 0.5;
  for (size_t s = 0; s < N; ++s) {
    const double bits = std::log2(double(total + 1) / (counts[s] != 0 ? double(counts[s]) : kUnusedCount));
    prices[s] = Price(std::min(bits, double(kMaxCodeBits)) * kPriceScale + 0.5);
  }
}

}  // namespace

void SymbolCounts::Add(const CodedSymbol& symbol) {
  ++main[symbol.main];
  if (symbol.main >= kSymRepeatFirst && symbol.main < kSymShortFirst) ++repLength[symbol.repLength];
  if (symbol.main >= kSymLongFirst) ++slot[symbol.slot];
}

PriceTable::PriceTable(const DistanceSlots& slots) : slots_(slots) {
  main_.fill(kFirstMatchSymbolBits * kPriceScale);
  std::fill_n(main_.begin(), 256, kFirstLiteralBits * kPriceScale);
  for (unsigned s = kSymReplayRepeat; s < kSymShortFirst; ++s) main_[s] = kFirstRepeatSymbolBits * kPriceScale;
  repLengthCode_.fill(kFirstLengthCodeBits * kPriceScale);
  slotCode_.fill(kFirstSlotCodeBits * kPriceScale);
  Derive();
}

void PriceTable::Update(const SymbolCounts& counts) {
  PricesFromCounts(counts.main, main_);
  PricesFromCounts(counts.repLength, repLengthCode_);
  PricesFromCounts(counts.slot, slotCode_);
  Derive();
}

Price PriceTable::Medium(uint32_t distance) const {
  const unsigned k = unsigned(std::bit_width(distance - 1));
  return main_[kSymMediumFirst + k] + MediumBits(k) * kPriceScale;
}

void PriceTable::Derive() {
  for (size_t far = 0; far < 2; ++far) {
    for (uint32_t length = MinRepeatLength(far ? kRepFarDistance + 1 : 1); length < kEscapeBase; ++length) {
      const unsigned k = LengthClass(length - kRepLengthBias - uint32_t(far));
      repeatLength_[far][length] = repLengthCode_[k] + kLengthExtra[k] * kPriceScale;
    }
    repeatLength_[far][kEscapeBase] = repLengthCode_[kLengthEscape] + kEscapeBits * kPriceScale;
  }
  for (uint32_t length = kLongLengthBias; length < kLongEscapeFrom; ++length) {
    const unsigned k = LengthClass(length - kLongLengthBias);
    longLength_[length] = main_[kSymLongFirst + k] + kLengthExtra[k] * kPriceScale;
  }
  longLength_[kLongEscapeFrom] = main_[kSymLongEscape] + kEscapeBits * kPriceScale;
  for (uint32_t distance = 1; distance <= kMaxShortDistance; ++distance) {
    const unsigned k = ShortDistanceCode(distance);
    short_[distance - 1] = main_[kSymShortFirst + k] + kShortBits[k] * kPriceScale;
  }
  for (unsigned slot = 0; slot < slots_.slotCount; ++slot)
    distance_[slot] = slotCode_[slot] + slots_.bits[slot] * kPriceScale;
}

}  // namespace kvr::lzenc
