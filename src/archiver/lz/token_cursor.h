// Hands out a parse of a stretch range by range, each range's tokens cut to fit it. The encoder parses
// a whole chunk once and then sends it around the segments that go into modelled blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archiver/lz/lz_parser.h"

namespace kvr::lzenc {

// Walks a parse in order and hands out the tokens for a range of it, cut at the range's edges: a match
// that straddles an edge keeps its distance over the part inside (or becomes literals when that part
// is too short for a match).
class TokenCursor {
 public:
  static constexpr uint32_t kMinMatchTokenLength = 2;

  // `tokens` cover the stretch that starts at offset `start`, with no gap.
  TokenCursor(const std::vector<Token>& tokens, size_t start) : tokens_(tokens), start_(start) {}

  // Calls visit(token, offset) for the pieces covering [begin, end); ranges must come in increasing
  // order, without overlap, within the stretch.
  template <typename Visit>
  void Emit(size_t begin, size_t end, Visit visit) {
    while (start_ + tokens_[index_].length <= begin) start_ += tokens_[index_++].length;
    while (start_ < end) {
      const size_t stop = start_ + tokens_[index_].length;
      const size_t from = std::max(start_, begin);
      Token piece = tokens_[index_];
      piece.length = uint32_t(std::min(stop, end) - from);
      if (piece.length < kMinMatchTokenLength) piece.distance = 0;
      visit(piece, from);
      if (stop > end) break;  // the rest belongs to the next range
      start_ = stop;
      ++index_;
    }
  }

 private:
  const std::vector<Token>& tokens_;
  size_t index_ = 0;
  size_t start_;  // offset where tokens_[index_] starts
};

}  // namespace kvr::lzenc
