// Huffman code lengths with a length limit (package-merge, so the lengths are optimal under the
// limit) and the canonical codes that go with them: equal lengths take consecutive values in symbol
// order, shorter codes first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kvr::lzenc {

// Optimal lengths of at most `maxBits` for the symbols with a non-zero count; the others get 0.
// Every table the stream transmits must hold at least two codes that fill the code space, so when
// fewer than two symbols are counted the lowest unused symbols join with a count of 1 (a table of
// one symbol gets lengths {1, 1} that way). Requires counts.size() <= 2^maxBits and >= 2.
std::vector<uint8_t> LimitedCodeLengths(std::span<const uint32_t> counts, unsigned maxBits);

// Canonical code of every symbol (value in the low `length` bits, sent most significant first).
std::vector<uint32_t> CanonicalCodes(std::span<const uint8_t> lengths);

// Bits that `counts` cost under `lengths`.
uint64_t CodedBits(std::span<const uint32_t> counts, std::span<const uint8_t> lengths);

}  // namespace kvr::lzenc
