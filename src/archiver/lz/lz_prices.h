// What each choice of the optimal parser costs, in 1/16 bits: the ideal code length of each symbol
// under one block's symbol counts (finer than the block's integer Huffman lengths, which tie too
// often to rank choices), plus the extra bits each form carries. The parser prices a block with the
// counts of the block before it, or with fixed estimates before the first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "archiver/lz/huffman_block.h"
#include "archiver/lz/lz_codes.h"

namespace kvr::lzenc {

using Price = uint32_t;
inline constexpr Price kPriceScale = 16;  // price units per bit

// How often each symbol of the three main code tables was used.
struct SymbolCounts {
  std::array<uint32_t, kMainSymbols> main{};
  std::array<uint32_t, kRepLengthSymbols> repLength{};
  std::array<uint32_t, kSlotSymbols> slot{};

  void Add(const CodedSymbol& symbol);
};

class PriceTable {
 public:
  // Fixed estimates: literals a little under a byte, matches by their extra bits plus a typical code.
  explicit PriceTable(const DistanceSlots& slots);

  // Prices from the symbol counts of a block.
  void Update(const SymbolCounts& counts);

  Price Literal(uint8_t byte) const { return main_[byte]; }
  Price LastDistanceByte() const { return main_[kSymLastDistanceByte]; }
  Price Replay() const { return main_[kSymReplayRepeat]; }
  // A repeat (index 0..3) of `length` at `distance`; the escape covers kEscapeBase and up.
  Price Repeat(unsigned index, uint32_t length, uint32_t distance) const {
    const size_t far = distance > kRepFarDistance ? 1 : 0;
    return main_[kSymRepeatFirst + index] + repeatLength_[far][std::min(length, kEscapeBase)];
  }
  Price Short(uint32_t distance) const { return short_[distance - 1]; }
  Price Medium(uint32_t distance) const;
  // A match of length 4 and up: its symbol and length bits, then its distance slot and bits.
  Price LongLength(uint32_t length) const { return longLength_[std::min(length, kLongEscapeFrom)]; }
  Price Distance(uint32_t distance) const { return distance_[SlotOf(slots_, distance)]; }

 private:
  void Derive();

  const DistanceSlots& slots_;
  std::array<Price, kMainSymbols> main_{};
  std::array<Price, kRepLengthSymbols> repLengthCode_{};
  std::array<Price, kSlotSymbols> slotCode_{};
  // Tables indexed by length up to kEscapeBase (which stands for every escaped length).
  std::array<std::array<Price, kEscapeBase + 1>, 2> repeatLength_{};  // near, far
  // Long matches take a length class up to 259 and the escape (kLongEscapeFrom) beyond.
  static constexpr uint32_t kLongEscapeFrom = kLongLengthBias + 256;
  std::array<Price, kLongEscapeFrom + 1> longLength_{};
  std::array<Price, kMaxShortDistance> short_{};
  std::array<Price, kSlotSymbols> distance_{};
};

}  // namespace kvr::lzenc
