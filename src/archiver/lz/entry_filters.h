// Applies an entry's post-filters in the encoder's direction, block by block along the output
// blocks the decoder will hand to its filters (they end where the window wraps and at the entry's
// end), and writes the filter header that announces them. FilteredReader does it as the entry is
// read, one output block at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/filter_choice.h"
#include "archiver/lz/x86_stream.h"
#include "archiver/writer_hooks.h"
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

class BlockFilters;  // the filters' state along one entry

// An entry's bytes as its filters leave them, read in pieces of any size. With the delta or image
// filter, whole output blocks are read and filtered at once (those filters restart at every block), so
// the reader holds up to one window; the x86 filter alone needs only a small buffer, and without
// filters the bytes pass straight through.
class FilteredReader {
 public:
  FilteredReader(ByteSource& source, uint64_t size, uint64_t firstBlock, uint64_t windowSize);
  ~FilteredReader();
  FilteredReader(const FilteredReader&) = delete;
  FilteredReader& operator=(const FilteredReader&) = delete;

  // For an entry with a filter header: the configured filters (or, when automatic, the ones that
  // suit the entry's head), with the x86 filter kept only when a first pass over the entry finds
  // every operand representable; writes the header to `out`. False when the source fails.
  bool StartFilters(const LzFilterChoice& configured, BitWriter& out);
  uint16_t Word() const { return filters_.word; }
  // False when the source fails (or changed under the filters between the passes).
  bool Read(std::span<uint8_t> into);

 private:
  bool ReadHead(LzFilterChoice& choice);
  bool X86Fits(bool& fits);
  bool NextBlock();
  uint64_t BlockLength(uint64_t at) const;

  ByteSource& source_;
  uint64_t size_;
  uint64_t firstBlock_;
  uint64_t windowSize_;
  EntryFilters filters_;
  std::unique_ptr<BlockFilters> blockFilters_;
  std::unique_ptr<X86Stream> x86Stream_;  // instead of blockFilters_ for the x86 filter alone
  std::vector<uint8_t> block_;  // the current output block, filtered
  size_t blockRead_ = 0;        // how much of it was handed out
  uint64_t nextBlock_ = 0;      // entry offset of the block after it
};

}  // namespace kvr::lzenc
