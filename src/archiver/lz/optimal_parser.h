// Price-based optimal parsing for the Huffman LZ stream. A stretch is cut into pieces of about one
// Huffman block; each piece is solved as a cheapest path over literals, matches, repeats and the
// replay symbol, priced by the symbols the previous piece produced, and may be solved again with the
// prices of its own first parse. The decoder's history rides along every path, so a repeat the path
// uses is a repeat when the tokens are written.
#pragma once

#include <cstdint>
#include <vector>

#include "archiver/lz/bt_match_finder.h"
#include "archiver/lz/huffman_block.h"
#include "archiver/lz/lz_parser.h"
#include "archiver/lz/lz_prices.h"
#include "archiver/lz/match_finder.h"

namespace kvr::lzenc {

struct OptimalParams {
  unsigned depth = 12;  // chain candidates (or tree nodes) per position
  uint32_t nice = 64;   // a match this long is taken whole, without weighing the positions it covers
  unsigned passes = 2;  // solves per piece, each priced by the one before
};

// Where the candidates come from: the chains of the parser's finder, or a binary tree fed the same
// bytes, whose buffer offsets are `shift` past the finder's for the stretch being parsed. The tree is
// searched once per position, in order: a later solve of a piece finds nothing at the positions the
// first one passed over.
struct TreeSource {
  BtMatchFinder* tree = nullptr;
  size_t shift = 0;
};

class OptimalParser {
 public:
  OptimalParser(const MatchFinder& finder, const DistanceSlots& slots, const OptimalParams& params = {});

  // Appends the tokens for buffer positions [begin, end); `history` goes in and out.
  // With a tree, the stretch must be the tree's next unsearched bytes.
  void Parse(size_t begin, size_t end, SymbolHistory& history, std::vector<Token>& tokens,
             TreeSource source = {});

 private:
  struct Node {
    Price cost;
    uint32_t length;    // of the token that reaches this node; 1 with distance 0 for a literal
    uint32_t distance;
    SymbolHistory state;  // the decoder's history once that token is sent
  };

  void Solve(size_t begin, size_t count);
  void Expand(size_t begin, size_t i, size_t count, size_t& skipUntil);
  void Relax(size_t to, Price cost, uint32_t length, uint32_t distance) {
    Node& node = nodes_[to];
    if (cost < node.cost) {
      node.cost = cost;
      node.length = length;
      node.distance = distance;
    }
  }
  void FindMatches(size_t pos, size_t i, uint32_t limit);
  void Collect(size_t count, std::vector<Token>& tokens) const;
  void Learn(size_t begin, std::span<const Token> tokens, SymbolHistory history);

  const MatchFinder& finder_;
  const DistanceSlots& slots_;
  OptimalParams params_;
  PriceTable prices_;
  std::vector<Node> nodes_;
  // Candidates of the current piece, found once and used by every solve.
  std::vector<Match> matches_;
  std::vector<uint32_t> firstMatch_;  // per position: index into matches_, kUnknown before the search
  std::vector<uint16_t> matchCount_;
  std::vector<CodedSymbol> symbols_;
  TreeSource source_;
  std::vector<Match> found_;  // one tree search
};

}  // namespace kvr::lzenc
