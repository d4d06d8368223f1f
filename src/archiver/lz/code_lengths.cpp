// Package-merge over at most 311 symbols and 15 levels: a few thousand nodes, built per table.
#include "archiver/lz/code_lengths.h"

#include <algorithm>
#include <array>

namespace kvr::lzenc {

namespace {

struct Node {
  uint64_t weight;
  int32_t left;  // child nodes of a package, -1 for a leaf
  int32_t right;
  int32_t symbol;  // leaf symbol, -1 for a package
};

// Adds one to a symbol's length for every occurrence of its leaf under `index`, so each selected
// item a symbol appears in lengthens its code by one bit.
void CountLeaves(const std::vector<Node>& nodes, int32_t index, std::vector<uint8_t>& lengths) {
  // Packages nest at most maxBits deep, so the recursion stays shallow.
  const Node& node = nodes[size_t(index)];
  if (node.symbol >= 0) {
    ++lengths[size_t(node.symbol)];
    return;
  }
  CountLeaves(nodes, node.left, lengths);
  CountLeaves(nodes, node.right, lengths);
}

}  // namespace

std::vector<uint8_t> LimitedCodeLengths(std::span<const uint32_t> counts, unsigned maxBits) {
  std::vector<uint32_t> used(counts.begin(), counts.end());
  size_t present = size_t(std::count_if(used.begin(), used.end(), [](uint32_t c) { return c != 0; }));
  // Pads with the lowest-numbered zero-count symbols until two are present: counts {0, 5, 0} give
  // symbol 0 a count of 1, so symbols 0 and 1 both end with length 1.
  for (size_t s = 0; s < used.size() && present < 2; ++s) {
    if (used[s] == 0) {
      used[s] = 1;
      ++present;
    }
  }

  std::vector<Node> nodes;
  std::vector<int32_t> leaves;
  for (size_t s = 0; s < used.size(); ++s) {
    if (used[s] == 0) continue;
    leaves.push_back(int32_t(nodes.size()));
    nodes.push_back({used[s], -1, -1, int32_t(s)});
  }
  // Stable, so equal weights keep symbol order and the same counts always give the same lengths.
  std::stable_sort(leaves.begin(), leaves.end(),
                   [&](int32_t a, int32_t b) { return nodes[size_t(a)].weight < nodes[size_t(b)].weight; });

  std::vector<int32_t> list = leaves;
  // Each level pairs adjacent items of the previous list into packages, dropping an odd last item,
  // and merges them with the original leaves. std::merge keeps leaves ahead of packages of equal
  // weight.
  for (unsigned level = 1; level < maxBits; ++level) {
    std::vector<int32_t> packages;
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      const uint64_t weight = nodes[size_t(list[i])].weight + nodes[size_t(list[i + 1])].weight;
      packages.push_back(int32_t(nodes.size()));
      nodes.push_back({weight, list[i], list[i + 1], -1});
    }
    std::vector<int32_t> merged;
    merged.reserve(leaves.size() + packages.size());
    std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(), std::back_inserter(merged),
               [&](int32_t a, int32_t b) { return nodes[size_t(a)].weight < nodes[size_t(b)].weight; });
    list.swap(merged);
  }

  std::vector<uint8_t> lengths(used.size(), 0);
  // For n leaves, the 2n - 2 lightest items of the final list are taken. Each symbol's length is
  // the number of times its leaf occurs within them.
  const size_t selected = 2 * leaves.size() - 2;
  for (size_t i = 0; i < selected; ++i) CountLeaves(nodes, list[i], lengths);
  return lengths;
}

std::vector<uint32_t> CanonicalCodes(std::span<const uint8_t> lengths) {
  std::array<uint32_t, 33> count{};
  for (uint8_t length : lengths) ++count[length];
  // Zero-length symbols take no code space and must not shift the first codes.
  count[0] = 0;
  std::array<uint32_t, 33> next{};
  uint32_t code = 0;
  for (unsigned bits = 1; bits <= 32; ++bits) {
    // A length's first code is the previous length's first code plus that length's count, doubled.
    // Lengths {2, 1, 3, 3} give codes 10, 0, 110 and 111.
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
  return codes;
}

uint64_t CodedBits(std::span<const uint32_t> counts, std::span<const uint8_t> lengths) {
  uint64_t bits = 0;
  // Reads lengths[s] for every counted symbol, so `lengths` must be at least as long as `counts`.
  for (size_t s = 0; s < counts.size(); ++s) bits += uint64_t(counts[s]) * lengths[s];
  return bits;
}

}  // namespace kvr::lzenc
