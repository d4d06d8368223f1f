// Canonical Huffman code tables with a single-level lookup: the next bits of the bit reader index
// an entry that holds the symbol and its code length, so a symbol costs one shift, one table
// read and one skip. The lookup is as wide as the block's longest code; worst case 2^15 entries of
// 16 bits (64 KiB) per table.
#pragma once

#include <cstdint>

#include "util/aligned_array.h"
#include "codec/bit_input.h"

namespace kvr {

class HuffmanTable {
 public:
  static constexpr uint32_t kMaxCodeBits = 15;

  // Allocates the length and lookup arrays; false (both released) on failure.
  bool Create(uint32_t symbolCount, uint32_t maxBits);

  uint32_t SymbolCount() const { return symbolCount_; }
  uint32_t MaxBits() const { return maxBits_; }
  uint8_t* Lengths() { return lengths_.Data(); }
  const uint8_t* Lengths() const { return lengths_.Data(); }

  // Builds the lookup from the lengths; false unless they form one complete prefix code.
  bool Build();

  // A copy of the lookup's address and width, for loops that keep them in registers.
  class View {
   public:
    View(const uint16_t* lookup, uint32_t bits) : lookup_(lookup), shift_(32 - bits) {}
    // `Bits` is BitInput or BitCursor.
    template <typename Bits>
    uint32_t Decode(Bits& input) const {
      const uint16_t entry = lookup_[input.Window() >> shift_];
      input.SkipBits(entry & kLengthMask);
      return entry >> kSymbolShift;
    }

   private:
    const uint16_t* lookup_;
    uint32_t shift_;
  };
  View GetView() const { return View(lookup_.Data(), lookupBits_); }

  template <typename Bits>
  uint32_t Decode(Bits& input) const {
    return GetView().Decode(input);
  }

 private:
  // Lookup entry layout: symbol << 4 | code length (1..15).
  static constexpr uint16_t kLengthMask = 0xF;
  static constexpr uint32_t kSymbolShift = 4;

  uint32_t symbolCount_ = 0;
  uint32_t maxBits_ = 0;
  // Index width of the lookup: the longest code of the last build, so that short codes fill and
  // touch a small table.
  uint32_t lookupBits_ = 1;
  AlignedArray<uint8_t> lengths_;
  AlignedArray<uint16_t> lookup_;
};

// The three ways a block transmits code lengths; each ends with Build() and returns its result.
// Pre-table: 19 lengths of 4 bits each.
bool ReadPreTable(BitInput& input, HuffmanTable& preTable);
// Lengths coded with the pre-table, with run codes 16 (repeat), 17 and 18 (zeros).
bool ReadLengthsWithPreTable(BitInput& input, const HuffmanTable& preTable, HuffmanTable& table);
// Lengths coded as changes to the previous one.
bool ReadLengthsDelta(BitInput& input, HuffmanTable& table);
// A 4-bit width w, then every length in w bits.
bool ReadLengthsFixedWidth(BitInput& input, HuffmanTable& table);

}  // namespace kvr
