// Applies an entry's post-filters in the encoder's direction, block by block along the output
// blocks the decoder will hand to its filters (they end where the window wraps and at the entry's
// end), and writes the filter header that announces them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/filter_choice.h"
#include "format/filter_records.h"

namespace kvr::lzenc {

struct EntryFilters {
  uint16_t word = 0;  // filter_flag bits
  std::optional<LzDeltaFilter> delta{};
  std::optional<LzImageFilter> image{};  // periods filled in
};

// The output blocks of an entry of `size` bytes whose first byte lands `firstBlock` bytes before the
// window's end (1..windowSize).
template <typename Visit>
void ForEachOutputBlock(uint64_t size, uint64_t firstBlock, uint64_t windowSize, Visit visit) {
  uint64_t at = 0;
  uint64_t length = firstBlock;
  while (at < size) {
    if (length > size - at) length = size - at;
    visit(at, length);
    at += length;
    length = windowSize;
  }
}

// Filters `data` in place. The x86 filter is dropped from the result (and undone) when an operand
// cannot be represented or the entry is too large for it.
EntryFilters ApplyEntryFilters(const LzFilterChoice& choice, std::span<uint8_t> data, uint64_t firstBlock,
                               uint64_t windowSize);

// Filter word (low byte first), then the delta and image records.
void WriteFilterHeader(BitWriter& out, const EntryFilters& filters);

// The whole filter step of an entry with a filter header: the configured choice (or, when automatic,
// the one that suits the data) applied to a copy of `data` in `filtered`, and the header written to
// `out`. Returns the filter word sent.
uint16_t FilterEntry(const LzFilterChoice& configured, std::span<const uint8_t> data, uint64_t firstBlock,
                     uint64_t windowSize, BitWriter& out, std::vector<uint8_t>& filtered);

}  // namespace kvr::lzenc
