// Forward shortest-path parse: node i holds the cheapest known way to have produced the block's first
// i bytes and the step state that way leaves. Each node is expanded once, in order, with the steps
// that start there; the chain to the block's end is then coded.
#include "archiver/lz/range_lz_parser.h"

#include <algorithm>

namespace kvr::lzenc {

namespace {

// At most 4096 start positions are expanded per block. nodes_ adds room for one step of the
// longest length from the last of them.
constexpr uint32_t kBlock = 4096;
constexpr uint32_t kInfinite = UINT32_MAX;
constexpr unsigned kRepeats = 4;
constexpr unsigned kChoiceOneByte = 4;
constexpr unsigned kChoiceReplay = 5;
constexpr uint32_t kLowBits = 4;

// Hash chains for the fast levels, the binary tree from level 5 on.
constexpr RlzParseParams kLevels[9] = {{2, 8, false},  {4, 12, false}, {8, 16, false},
                                       {12, 24, false}, {16, 32, true}, {24, 48, true},
                                       {32, 64, true}, {48, 128, true}, {96, 273, true}};

}  // namespace

// Levels below 1 or above 9 fall back to 1 or 9.
RlzParseParams RlzParamsForLevel(unsigned level) {
  return kLevels[std::clamp(level, 1u, 9u) - 1];
}

RangeLzParser::RangeLzParser(const MatchFinder* chains, BtMatchFinder* tree, RangeLzCoder& coder,
                             const RlzParseParams& params, uint32_t maxDistance)
    : chains_(chains), tree_(tree), coder_(coder), params_(params), maxDistance_(maxDistance) {
  nodes_.resize(kBlock + kRlzMaxLength + 1);
  // Every node starts unreached. After each block, Encode resets only the nodes up to touched_.
  for (Node& n : nodes_) n.price = kInfinite;
}

void RangeLzParser::Encode(RangeEncoder& rc, size_t begin, size_t end, StepContext& ctx) {
  const uint8_t* data = Data();
  std::vector<Node> chain;
  for (size_t pos = begin; pos < end;) {
    const size_t stop = ParseBlock(pos, end, ctx);
    chain.clear();
    // Follows `from` links back from the stop node to node 0, then codes the steps forward.
    for (uint32_t i = uint32_t(stop - pos); i != 0; i = nodes_[i].from) chain.push_back(nodes_[i]);
    // The reset must come before coding, since the next block starts from index 0 again.
    for (uint32_t i = 0; i <= touched_; ++i) nodes_[i].price = kInfinite;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      // Read before Code, because a replay's length comes from ctx.lastRepLength, which Code then
      // advances.
      const uint32_t produced = RangeLzCoder::LengthOf(ctx, it->op, it->length);
      coder_.Code(rc, ctx, data + pos, it->op, it->length, it->distance);
      pos += produced;
    }
  }
}

void RangeLzParser::FillPrices() {
  // Length prices are tabulated only up to nice, capped at 273. Longer lengths are priced directly
  // by the coder in Expand.
  const uint32_t top = std::min(params_.nice, PriceTables::kLengths - 1);
  for (unsigned repeat = 0; repeat < 2; ++repeat)
    for (unsigned kind = 0; kind < 4; ++kind)
      for (uint32_t l = kRlzMinLength; l <= top; ++l) prices_.length[repeat][kind][l] = coder_.LengthPrice(repeat, kind, l);
  for (unsigned group = 0; group < 4; ++group)
    for (unsigned slot = 0; slot < 50; ++slot) prices_.slot[group][slot] = coder_.SlotPrice(group, slot);
  for (unsigned v = 0; v < 16; ++v) prices_.lowBits[v] = coder_.LowBitsPrice(v);
}

size_t RangeLzParser::ParseBlock(size_t begin, size_t end, const StepContext& ctx) {
  FillPrices();
  const uint32_t last = uint32_t(std::min<size_t>(end - begin, kBlock));
  nodes_[0].price = 0;
  nodes_[0].ctx = ctx;
  touched_ = 0;
  // Every node up to `last` is reached, at worst by a literal from the one before.
  for (uint32_t i = 0; i < last; ++i) {
    Node& node = nodes_[i];
    // All predecessors have smaller indices and have already been expanded, so this node's best
    // `from` and step are final. Its state can be built from them here.
    if (i != 0) {
      node.ctx = nodes_[node.from].ctx;
      RangeLzCoder::Apply(node.ctx, Data() + begin + node.from, node.op, node.length, node.distance);
    }
    const uint32_t longest = Expand(begin, i, end);
    // The step of `longest` bytes relaxed node i + longest, so that node has a finite price and a
    // chain back to 0. Nodes past i are left unexpanded.
    if (longest >= params_.nice) return begin + i + longest;
  }
  // Node `last` is reached at worst by a literal from node last - 1.
  return begin + last;
}

void RangeLzParser::Relax(uint32_t from, uint32_t to, uint32_t price, RlzOp op, uint32_t length,
                          uint32_t distance) {
  Node& n = nodes_[to];
  // A tie keeps the step found first.
  if (price >= n.price) return;
  n.price = price;
  n.from = from;
  n.op = op;
  n.length = length;
  n.distance = distance;
  touched_ = std::max(touched_, to);
}

// Relaxes every step that starts at node i; returns the longest match or repeat found there.
uint32_t RangeLzParser::Expand(size_t begin, uint32_t i, size_t end) {
  const Node& node = nodes_[i];
  const StepContext& c = node.ctx;
  const size_t pos = begin + i;
  const uint8_t* data = Data();
  // No step may pass the chunk's end or 16640 bytes.
  const uint32_t maxLength = uint32_t(std::min<size_t>(end - pos, kRlzMaxLength));
  const uint32_t nice = std::min(params_.nice, maxLength);
  const uint32_t base = node.price;

  Relax(i, i + 1, base + coder_.LiteralPrice(c, data[pos]), RlzOp::kLiteral, 1, 0);
  // Offered only when the byte at the last distance equals the current one.
  if (Reachable(pos, c.distance) && data[pos] == data[pos - c.distance])
    Relax(i, i + 1, base + coder_.RepeatFlagPrice(c, kChoiceOneByte), RlzOp::kOneByte, 1, 0);

  uint32_t longest = 0;
  for (unsigned r = 0; r < kRepeats; ++r) {
    const uint32_t distance = c.repeats[r] + 1;
    if (!Reachable(pos, distance)) continue;
    const uint32_t length = MatchLength(pos, distance, maxLength);
    if (length < kRlzMinLength) continue;
    const RlzOp op = RlzOp(unsigned(RlzOp::kRepeat0) + r);
    const uint32_t flag = base + coder_.RepeatFlagPrice(c, r);
    const uint32_t* lengthPrices = prices_.length[1][c.kind];
    // Every length from 2 up to nice uses the table. A longer repeat is offered only at its full
    // length.
    for (uint32_t l = kRlzMinLength; l <= std::min(length, nice); ++l) Relax(i, i + l, flag + lengthPrices[l], op, l, 0);
    if (length > nice) Relax(i, i + length, flag + coder_.RepeatLengthPrice(c, length), op, length, 0);
    longest = std::max(longest, length);
  }
  // A replay must fit entirely and match for the whole last repeat length.
  if (c.lastRepLength != 0 && c.lastRepLength <= maxLength) {
    const uint32_t distance = c.lastRepStored + 1;
    if (Reachable(pos, distance) && MatchLength(pos, distance, c.lastRepLength) == c.lastRepLength)
      Relax(i, i + c.lastRepLength, base + coder_.RepeatFlagPrice(c, kChoiceReplay), RlzOp::kReplay, 0, 0);
  }

  const uint32_t flag = base + coder_.MatchFlagPrice(c);
  // Matches arrive in increasing length, so each offers only lengths past the previous one, which
  // were already offered at a shorter distance. For (3, d1) and (7, d2), lengths 2-3 use d1 and
  // 4-7 use d2.
  uint32_t covered = kRlzMinLength - 1;  // lengths up to this have been offered
  uint32_t longestMatch = 0;
  uint32_t longestDistance = 0;
  const unsigned found = FindMatches(pos, maxLength, nice);
  for (unsigned m = 0; m < found; ++m) {
    const auto [length, distance] = matches_[m];
    if (distance > maxDistance_) continue;
    const uint32_t stored = distance - 1;
    const unsigned slot = RlzSlotOf(stored);
    const uint32_t bits = RlzSlotBits(slot);
    // Slots with four or more extra bits have bases that are multiples of 16, so stored & 15
    // equals the low four bits of the extra value.
    const uint32_t extra = bits >= kLowBits ? ((bits - kLowBits) << kPriceBits) + prices_.lowBits[stored & 15]
                                            : bits << kPriceBits;
    for (uint32_t l = covered + 1; l <= std::min(length, nice); ++l)
      Relax(i, i + l, flag + TailPrice(c.kind, l, slot, extra), RlzOp::kMatch, l, distance);
    covered = std::max(covered, std::min(length, nice));
    longestMatch = length;
    longestDistance = distance;
  }
  // Only the longest match, priced in full by the coder, is offered beyond nice.
  if (longestMatch > nice)
    Relax(i, i + longestMatch, flag + coder_.MatchTailPrice(c, longestMatch, longestDistance), RlzOp::kMatch,
          longestMatch, longestDistance);
  return std::max(longest, longestMatch);
}

unsigned RangeLzParser::FindMatches(size_t pos, uint32_t limit, uint32_t nice) {
  if (tree_ != nullptr) return tree_->Find(pos, limit, matches_);
  unsigned count = 0;
  // The chain finder reports through a callback. Matches past kMaxMatches are dropped, as matches_
  // holds no more.
  chains_->ForEachLonger(pos, limit, params_.depth, nice, [&](uint32_t length, uint32_t distance) {
    if (count < BtMatchFinder::kMaxMatches) matches_[count++] = {length, distance};
  });
  return count;
}

}  // namespace kvr::lzenc
