// Building canonical lookup tables and reading code lengths. Every table of a block must be one
// complete code of at least two symbols; anything else is invalid data.
#include "codec/lz/huffman_table.h"

namespace kvr {
namespace {

constexpr uint32_t kPreTableSymbols = 19;
constexpr uint32_t kPreTableLengthBits = 4;
constexpr uint32_t kRepeatPrevious = 16;
constexpr uint32_t kShortZeroRun = 17;

}  // namespace

bool HuffmanTable::Create(uint32_t symbolCount, uint32_t maxBits) {
  if (maxBits == 0 || maxBits > kMaxCodeBits || symbolCount == 0 || symbolCount > (1u << (16 - kSymbolShift)) ||
      !lengths_.Allocate(symbolCount) || !lookup_.Allocate(size_t(1) << maxBits)) {
    lengths_.Free();
    lookup_.Free();
    return false;
  }
  symbolCount_ = symbolCount;
  maxBits_ = maxBits;
  lookupBits_ = maxBits;
  for (uint32_t i = 0; i < symbolCount; ++i) lengths_[i] = 0;
  for (size_t i = 0; i < lookup_.Count(); ++i) lookup_[i] = 0;  // never read before a build; kept tidy
  return true;
}

bool HuffmanTable::Build() {
  uint32_t count[kMaxCodeBits + 1] = {};
  for (uint32_t s = 0; s < symbolCount_; ++s) {
    if (lengths_[s] > maxBits_) return false;
    count[lengths_[s]] += 1;
  }
  uint32_t bits = maxBits_;
  while (bits > 1 && count[bits] == 0) --bits;
  // next[L]: first lookup entry of the codes of length L; a complete code ends exactly at the end.
  uint32_t next[kMaxCodeBits + 1] = {};
  uint32_t start = 0;
  for (uint32_t length = 1; length <= bits; ++length) {
    next[length] = start;
    start += count[length] << (bits - length);
  }
  if (start != (1u << bits)) return false;
  for (uint32_t s = 0; s < symbolCount_; ++s) {
    const uint32_t length = lengths_[s];
    if (length == 0) continue;
    const uint16_t entry = uint16_t(s << kSymbolShift | length);
    const uint32_t span = 1u << (bits - length);
    for (uint32_t i = next[length], end = i + span; i < end; ++i) lookup_[i] = entry;
    next[length] += span;
  }
  lookupBits_ = bits;
  return true;
}

bool ReadPreTable(BitInput& input, HuffmanTable& preTable) {
  uint8_t* lengths = preTable.Lengths();
  for (uint32_t i = 0; i < kPreTableSymbols; ++i) lengths[i] = uint8_t(input.ReadBits(kPreTableLengthBits));
  return preTable.Build();
}

bool ReadLengthsWithPreTable(BitInput& input, const HuffmanTable& preTable, HuffmanTable& table) {
  uint8_t* lengths = table.Lengths();
  const uint32_t n = table.SymbolCount();
  for (uint32_t i = 0; i < n;) {
    const uint32_t x = preTable.Decode(input);
    if (x < kRepeatPrevious) {
      lengths[i++] = uint8_t(x);
      continue;
    }
    uint32_t run;
    uint8_t value = 0;
    if (x == kRepeatPrevious) {
      if (i == 0) return false;  // nothing to repeat
      run = input.ReadBits(2) + 3;
      value = lengths[i - 1];
    } else if (x == kShortZeroRun) {
      run = input.ReadBits(3) + 3;
    } else {
      run = input.ReadBits(7) + 11;  // symbol 18
    }
    // A run that passes the end of the table is cut there.
    for (; run > 0 && i < n; --run) lengths[i++] = value;
  }
  return table.Build();
}

bool ReadLengthsDelta(BitInput& input, HuffmanTable& table) {
  uint8_t* lengths = table.Lengths();
  const uint32_t n = table.SymbolCount();
  const int32_t maxBits = int32_t(table.MaxBits());
  int32_t length = int32_t(input.ReadBits(4));
  lengths[0] = uint8_t(length);
  for (uint32_t i = 1; i < n; ++i) {
    // Prefix codes, first bit most significant: 0 same, 10 +1, 1100 -1, 1101 +2, 111 then 4 bits.
    const uint32_t top = input.Window() >> 28;
    if (top < 0x8) {
      input.SkipBits(1);
    } else if (top < 0xC) {
      input.SkipBits(2);
      length += 1;
    } else if (top == 0xC) {
      input.SkipBits(4);
      length -= 1;
    } else if (top == 0xD) {
      input.SkipBits(4);
      length += 2;
    } else {
      input.SkipBits(3);
      length = int32_t(input.ReadBits(4));
    }
    // Any length outside the table's range fails the build, so reading can stop here.
    if (length < 0 || length > maxBits) return false;
    lengths[i] = uint8_t(length);
  }
  return table.Build();
}

bool ReadLengthsFixedWidth(BitInput& input, HuffmanTable& table) {
  uint8_t* lengths = table.Lengths();
  const uint32_t width = input.ReadBits(4);
  for (uint32_t i = 0; i < table.SymbolCount(); ++i) {
    const uint32_t length = input.ReadBits(width);
    if (length > table.MaxBits()) return false;
    lengths[i] = uint8_t(length);
  }
  return table.Build();
}

}  // namespace kvr
