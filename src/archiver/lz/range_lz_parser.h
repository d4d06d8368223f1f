// Price-based optimal parsing for method 7: over a block of positions it finds the cheapest chain of
// steps (literals, plain matches, repeats, one-byte repeats, replays) with prices read from the live
// models, then codes that chain, which moves the models on for the next block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "archiver/lz/bt_match_finder.h"
#include "archiver/lz/match_finder.h"
#include "archiver/lz/range_lz_coder.h"

namespace kvr::lzenc {

struct RlzParseParams {
  unsigned depth = 16;  // chain candidates or tree nodes per position
  uint32_t nice = 32;   // a match this long ends the block and is taken
  bool tree = false;    // binary-tree matches instead of hash chains
};

RlzParseParams RlzParamsForLevel(unsigned level);  // 1..9

class RangeLzParser {
 public:
  // Exactly one of `chains` and `tree` is given: the finder the data was appended to.
  RangeLzParser(const MatchFinder* chains, BtMatchFinder* tree, RangeLzCoder& coder, const RlzParseParams& params,
                uint32_t maxDistance);

  // Codes buffer positions [begin, end) of the finder; `ctx` goes in and out.
  void Encode(RangeEncoder& rc, size_t begin, size_t end, StepContext& ctx);

 private:
  struct Node {
    uint32_t price;
    uint32_t from;
    uint32_t length;
    uint32_t distance;
    RlzOp op;
    StepContext ctx;  // after the step that reaches this node, filled when the node is expanded
  };

  // Parses from `begin` with `ctx` and returns the end of the chain it chose (at most `end`). A match
  // of `nice` bytes or more ends the block after it.
  size_t ParseBlock(size_t begin, size_t end, const StepContext& ctx);
  uint32_t Expand(size_t begin, uint32_t i, size_t end);
  void Relax(uint32_t from, uint32_t to, uint32_t price, RlzOp op, uint32_t length, uint32_t distance);
  bool Reachable(size_t pos, uint32_t distance) const { return distance != 0 && distance <= pos && distance <= maxDistance_; }

  // Prices of the live models, refreshed at every block.
  struct PriceTables {
    static constexpr uint32_t kLengths = 274;  // up to the largest nice length
    uint32_t length[2][4][kLengths];           // [repeat][kind][length]
    uint32_t slot[4][50];                      // [length group][slot]
    uint32_t lowBits[16];
  };
  void FillPrices();
  // Length and distance part of a plain match of `length` (at most the nice length) at `distance`.
  uint32_t TailPrice(unsigned kind, uint32_t length, unsigned slot, uint32_t distanceExtra) const {
    return prices_.length[0][kind][length] + prices_.slot[(length < 5 ? length : 5) - 2][slot] + distanceExtra;
  }

  const uint8_t* Data() const { return chains_ != nullptr ? chains_->Data() : tree_->Data(); }
  uint32_t MatchLength(size_t pos, uint32_t distance, uint32_t limit) const {
    return MatchLengthAt(Data() + pos, Data() + pos - distance, limit);
  }
  // Fills matches_ with the matches at `pos`, each longer than the one before; returns the count.
  unsigned FindMatches(size_t pos, uint32_t limit, uint32_t nice);

  const MatchFinder* chains_;
  BtMatchFinder* tree_;
  Match matches_[BtMatchFinder::kMaxMatches];
  RangeLzCoder& coder_;
  RlzParseParams params_;
  uint32_t maxDistance_;
  std::vector<Node> nodes_;
  PriceTables prices_;
  uint32_t touched_ = 0;  // highest node index relaxed in this block
};

}  // namespace kvr::lzenc
