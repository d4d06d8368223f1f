// The cheapest-path solve: nodes are byte positions of a piece, each holding the cheapest way found
// to reach it and the decoder history that way leaves; positions are expanded in order, so a node is
// final by the time it is expanded.
#include "archiver/lz/optimal_parser.h"

#include <algorithm>
#include <limits>

namespace kvr::lzenc {

namespace {

constexpr size_t kPiece = 1u << 16;  // bytes solved together and priced alike
constexpr Price kUnreached = std::numeric_limits<Price>::max();
constexpr uint32_t kUnknown = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kMinChainMatch = 3;  // shorter ones come from the pair distances
// Of the positions inside a match taken whole, the tree gets only the last few (a later match may start
// near its end); the rest repeat what the tree holds already.
constexpr size_t kKeptInTree = 16;

}  // namespace

OptimalParser::OptimalParser(const MatchFinder& finder, const DistanceSlots& slots, const OptimalParams& params)
    : finder_(finder), slots_(slots), params_(params), prices_(slots) {}

void OptimalParser::Parse(size_t begin, size_t end, SymbolHistory& history, std::vector<Token>& tokens,
                          TreeSource source) {
  source_ = source;
  for (size_t at = begin; at < end;) {
    const size_t count = std::min(kPiece, end - at);
    matches_.clear();
    firstMatch_.assign(count, kUnknown);
    matchCount_.assign(count, 0);
    nodes_.resize(count + 1);
    nodes_[0] = {0, 0, 0, history};
    const size_t first = tokens.size();
    for (unsigned pass = 0; pass < params_.passes; ++pass) {
      Solve(at, count);
      tokens.resize(first);
      Collect(count, tokens);
      Learn(at, std::span<const Token>(tokens).subspan(first), history);
    }
    history = nodes_[count].state;
    at += count;
  }
}

void OptimalParser::Solve(size_t begin, size_t count) {
  for (size_t i = 1; i <= count; ++i) nodes_[i].cost = kUnreached;
  size_t skipUntil = 0;
  for (size_t i = 0; i <= count; ++i) {
    Node& node = nodes_[i];
    if (node.cost == kUnreached) continue;  // inside a match taken whole
    if (i > 0) {
      node.state = nodes_[i - node.length].state;
      if (node.distance != 0) ApplyMatch(node.state, FormOf(node.state, node.length, node.distance), node.length,
                                         node.distance);
    }
    if (i < count && i >= skipUntil) Expand(begin, i, count, skipUntil);
  }
}

void OptimalParser::FindMatches(size_t pos, size_t i, uint32_t limit) {
  // With one solve a position's matches are used once, right away: only those of one are kept.
  if (params_.passes == 1) matches_.clear();
  firstMatch_[i] = uint32_t(matches_.size());
  if (source_.tree != nullptr) {
    // Positions are searched in order; the tree's two-byte candidates are left to the pair distances.
    found_.resize(BtMatchFinder::kMaxMatches);
    const unsigned n = source_.tree->Find(pos + source_.shift, limit, found_.data());
    for (unsigned m = 0; m < n; ++m)
      if (found_[m].length >= kMinChainMatch) matches_.push_back(found_[m]);
    matchCount_[i] = uint16_t(matches_.size() - firstMatch_[i]);
    return;
  }
  finder_.ForEachLonger(pos, limit, params_.depth, params_.nice, [&](uint32_t length, uint32_t distance) {
    matches_.push_back({length, distance});
  });
  matchCount_[i] = uint16_t(matches_.size() - firstMatch_[i]);
}

void OptimalParser::Expand(size_t begin, size_t i, size_t count, size_t& skipUntil) {
  const Node& node = nodes_[i];
  const SymbolHistory& state = node.state;
  const uint8_t* data = finder_.Data();
  const size_t pos = begin + i;
  Price literal = prices_.Literal(data[pos]);
  // The byte a distance back is often far from the cache: only looked at when it could pay.
  if (prices_.LastDistanceByte() < literal && state.lastDistance != 0 && data[pos - state.lastDistance] == data[pos])
    literal = prices_.LastDistanceByte();
  Relax(i + 1, node.cost + literal, 1, 0);
  const uint32_t limit = uint32_t(std::min<size_t>(count - i, kMaxMatchLength));
  if (limit < 2) return;

  // Whatever the candidate, a match the history lets be sent as a replay or a repeat goes out so.
  const auto price = [&](uint32_t length, uint32_t distance, int repIndex, Price plain) {
    if (state.lastRepLength != 0 && length == state.lastRepLength && distance == state.lastRepDistance)
      return prices_.Replay();
    if (repIndex >= 0 && length >= MinRepeatLength(distance))
      return prices_.Repeat(unsigned(repIndex), length, distance);
    return plain;
  };
  const auto repIndexOf = [&](uint32_t distance) {
    const auto it = std::find(state.reps.begin(), state.reps.end(), distance);
    return it == state.reps.end() ? -1 : int(it - state.reps.begin());
  };
  uint32_t longest = 0, longestDistance = 0;
  Price longestPrice = 0;
  const auto takeWhole = [&](uint32_t length, uint32_t distance, Price cost) {
    if (length > longest) longest = length, longestDistance = distance, longestPrice = cost;
  };

  if (state.lastRepLength != 0 && state.lastRepLength <= limit && state.lastRepDistance <= pos &&
      finder_.MatchLength(pos, state.lastRepDistance, state.lastRepLength) == state.lastRepLength)
    Relax(i + state.lastRepLength, node.cost + prices_.Replay(), state.lastRepLength, state.lastRepDistance);

  for (unsigned r = 0; r < state.reps.size(); ++r) {
    const uint32_t distance = state.reps[r];
    if (distance == 0 || distance > pos || repIndexOf(distance) != int(r)) continue;
    const uint32_t length = finder_.MatchLength(pos, distance, limit);
    if (length >= params_.nice) {
      takeWhole(length, distance, price(length, distance, int(r), 0));
      continue;
    }
    for (uint32_t l = MinRepeatLength(distance); l <= length; ++l)
      Relax(i + l, node.cost + price(l, distance, int(r), 0), l, distance);
  }

  const uint32_t pair = finder_.PairDistance(pos);
  if (pair != 0 && pair <= kMaxShortDistance)
    Relax(i + 2, node.cost + price(2, pair, repIndexOf(pair), prices_.Short(pair)), 2, pair);

  if (firstMatch_[i] == kUnknown) FindMatches(pos, i, limit);
  uint32_t shorter = 2;
  for (uint32_t m = firstMatch_[i], last = m + matchCount_[i]; m < last; ++m) {
    const Match match = matches_[m];
    const int repIndex = repIndexOf(match.distance);
    const Price distancePrice = prices_.Distance(match.distance);
    const auto plain = [&](uint32_t length) {
      if (length >= kLongLengthBias) return prices_.LongLength(length) + distancePrice;
      return match.distance <= kMaxMediumDistance ? prices_.Medium(match.distance) : kUnreached;
    };
    if (match.length >= params_.nice) {
      takeWhole(match.length, match.distance, price(match.length, match.distance, repIndex, plain(match.length)));
      break;
    }
    for (uint32_t l = shorter + 1; l <= match.length; ++l) {
      const Price cost = price(l, match.distance, repIndex, plain(l));
      if (cost != kUnreached) Relax(i + l, node.cost + cost, l, match.distance);
    }
    shorter = match.length;
  }

  if (longest != 0) {
    Relax(i + longest, node.cost + longestPrice, longest, longestDistance);
    skipUntil = i + longest;
    if (source_.tree != nullptr) source_.tree->PassOver(begin + skipUntil - kKeptInTree + source_.shift);
  }
}

void OptimalParser::Collect(size_t count, std::vector<Token>& tokens) const {
  const size_t first = tokens.size();
  for (size_t i = count; i > 0; i -= nodes_[i].length) {
    const Node& node = nodes_[i];
    const uint32_t bits = node.distance == 0 ? 0 : (node.cost - nodes_[i - node.length].cost) / kPriceScale;
    tokens.push_back({node.length, node.distance, bits});
  }
  std::reverse(tokens.begin() + long(first), tokens.end());
}

void OptimalParser::Learn(size_t begin, std::span<const Token> tokens, SymbolHistory history) {
  symbols_.clear();
  size_t pos = begin;
  for (const Token& token : tokens) {
    AppendSymbols(token, finder_.Data(), pos, slots_, history, symbols_);
    pos += token.length;
  }
  ChooseLastDistanceBytes(symbols_);
  SymbolCounts counts;
  for (const CodedSymbol& symbol : symbols_) counts.Add(symbol);
  prices_.Update(counts);
}

}  // namespace kvr::lzenc
