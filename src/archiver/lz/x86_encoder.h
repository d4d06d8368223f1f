// Forward transform of the x86 call filter: the operand of every E8 byte that the decoder will visit
// is replaced by a value the decoder maps back to it. One operand value per position has no such
// value (a call to exactly the entry's end), so an entry holding one cannot use the filter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kvr::lzenc {

// What the decoder stores for operand `value` of the E8 byte at entry position `position`.
uint32_t X86Decode(uint32_t value, uint32_t position, uint32_t bound);
// The operand that decodes to `value`, if there is one.
std::optional<uint32_t> X86Encode(uint32_t value, uint32_t position, uint32_t bound);

// Entries whose size the filter's signed arithmetic cannot hold are never filtered.
inline constexpr uint64_t kX86MaxEntrySize = 0x7FFFFFFF;

// Scans part of one output block the way the decoder does, for an entry read in pieces. The block
// starts at entry offset `blockStart` and is `length` bytes long; `held` holds its bytes from offset
// `heldStart` on, and the scan goes on from offset `from` (>= heldStart, where the last scan stopped).
// Returns where it stopped: `length` once the block is done, else the first offset not yet scanned (an
// E8 whose operand is not all held yet, or one whose operand cannot be represented: `ok` turns false
// then). Stores the operands when `store`.
size_t ScanX86Block(std::span<uint8_t> held, size_t heldStart, uint64_t blockStart, size_t length, size_t from,
                    uint32_t bound, bool store, bool& ok);

class X86Encoder {
 public:
  explicit X86Encoder(uint32_t bound) : bound_(bound) {}
  // One output block, in place. False when an operand cannot be represented; the block is then
  // partly transformed and the entry must be sent without the filter.
  bool Apply(std::span<uint8_t> block) { return Scan(block.data(), block.size(), true); }
  // Whether Apply would take every operand of the block, without changing it (positions move on as
  // for Apply).
  bool Check(std::span<const uint8_t> block) { return Scan(const_cast<uint8_t*>(block.data()), block.size(), false); }

 private:
  bool Scan(uint8_t* block, size_t length, bool store);

  uint32_t bound_;
  uint32_t position_ = 0;
};

}  // namespace kvr::lzenc
