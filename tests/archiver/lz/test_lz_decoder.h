// A plain, slow decoder of the method 1 to 4 stream, written independently of the engine for the
// encoder's tests only: bit-by-bit Huffman decoding, linear model searches, no tables to speak of.
// It follows the window, output blocks, post-filters and solid continuation step by step, so that
// round trips catch encoder mistakes before the engine's own decoder is there to cross-check.
// It keeps its own copy of the symbol tables, distance slots, adaptive models and image predictor on
// purpose: it checks the ones that the encoder and the engine share (src/format), so it must not use them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvr::test {

// What the decoded streams used, summed over all entries, so tests can tell which paths they took.
struct StreamUsage {
  uint64_t symbols[311] = {};
  uint64_t preTableBlocks = 0;  // one main table through the pre-table
  uint64_t deltaBlocks = 0;     // one main table by delta code
  uint64_t twoTableBlocks = 0;
  uint64_t lowTableBlocks = 0;
  uint64_t modelledBlocks = 0;
  uint64_t wideModelledBlocks = 0;
  uint64_t distancesAbove1MiB = 0;  // beyond the reach of the 48-slot table
};

class TestLzDecoder {
 public:
  TestLzDecoder();
  ~TestLzDecoder();

  // Decodes one entry; false with a reason in Error() on invalid data or a read past the packed data.
  bool DecodeEntry(std::span<const uint8_t> packed, uint64_t unpackedSize, uint8_t filterHeader, bool solid,
                   unsigned dictionaryCode, std::vector<uint8_t>& out);
  const std::string& Error() const;
  const StreamUsage& Usage() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kvr::test
