// The two ways a block sends code lengths: run-length items coded with the 19-symbol pre-table
// (0..15 a length, 16 repeat the previous one 3..6 times, 17 and 18 runs of 3..10 and 11..138 zeros),
// and the delta code (first length in 4 bits, then 0 / 10 / 1100 / 1101 / 111+4 bits per symbol).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archiver/lz/bit_writer.h"

namespace kvr::lzenc {

struct RunItem {
  uint8_t symbol;  // pre-table symbol 0..18
  uint8_t extra;   // value of its extra bits
};

inline constexpr unsigned kPreRepeat = 16;
inline constexpr unsigned kPreShortZeros = 17;
inline constexpr unsigned kPreLongZeros = 18;

unsigned RunItemExtraBits(unsigned symbol);

// Runs never cross the end of `lengths`; each table is coded on its own (a 16 never opens a table).
void AppendRunItems(std::span<const uint8_t> lengths, std::vector<RunItem>& items);
void CountRunItems(std::span<const RunItem> items, std::span<uint32_t> preCounts);
uint64_t RunItemBits(std::span<const RunItem> items, std::span<const uint8_t> preLengths);
void WriteRunItems(BitWriter& out, std::span<const RunItem> items, std::span<const uint8_t> preLengths,
                   std::span<const uint32_t> preCodes);

uint64_t DeltaLengthBits(std::span<const uint8_t> lengths);
void WriteDeltaLengths(BitWriter& out, std::span<const uint8_t> lengths);

}  // namespace kvr::lzenc
