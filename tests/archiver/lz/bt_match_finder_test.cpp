// The binary-tree match finder: matches on a small buffer worked out by hand, and on random and
// repetitive data every match it reports is real, lengths grow, and with an unbounded depth the
// longest one equals an exhaustive search, also across appends that drop old history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiver/lz/bt_match_finder.h"

namespace kvr::lzenc {
namespace {

using Bytes = std::vector<uint8_t>;
using Matches = std::vector<std::pair<uint32_t, uint32_t>>;  // length, distance

constexpr unsigned kUnbounded = 1u << 20;

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

Matches FindAt(BtMatchFinder& finder, size_t pos, uint32_t limit) {
  Match out[BtMatchFinder::kMaxMatches];
  const unsigned n = finder.Find(pos, limit, out);
  Matches m;
  for (unsigned i = 0; i < n; ++i) m.emplace_back(out[i].length, out[i].distance);
  return m;
}

// Longest match at `pos` of at most `limit` bytes reaching back at most `window`, 0 if under 2 bytes.
uint32_t BruteLongest(const uint8_t* data, size_t pos, uint32_t limit, uint32_t window) {
  uint32_t best = 0;
  for (size_t distance = 1; distance <= std::min<size_t>(pos, window) && best < limit; ++distance) {
    uint32_t l = 0;
    while (l < limit && data[pos - distance + l] == data[pos + l]) ++l;
    best = std::max(best, l);
  }
  return best >= 2 ? best : 0;
}

// Matches of four bytes and more come from the trees, which an unbounded walk searches exactly; the
// newest two and three bytes alike come from small tables, so a three-byte match may be missed when
// another three bytes share its hash.
void ExpectLongest(uint32_t got, uint32_t want, uint32_t nice, size_t pos) {
  constexpr uint32_t kTreeLength = 4;
  if (want >= kTreeLength) {
    EXPECT_EQ(std::min(got, nice), std::min(want, nice)) << "at " << pos;
  } else {
    EXPECT_TRUE(got <= want && (got >= 2) == (want >= 2)) << "at " << pos << ": " << got << " for " << want;
  }
}

TEST(BtMatchFinderTest, HandCheckedMatches) {
  // 0 "abcdefg"  7 "abcdY"  12 "abZ"  15 "abcdef": at 15 the newest "ab" is 3 back (2 bytes), the
  // newest "abc" 8 back (4 bytes), and "abcdef" 15 back (6 bytes).
  const Bytes data = FromText("abcdefgabcdYabZabcdef");
  struct Case {
    const char* name;
    uint32_t window;
    uint32_t limit;
    Matches want;
  } cases[] = {
      {"all three", 100, 6, {{2, 3}, {4, 8}, {6, 15}}},
      {"clipped to the limit", 100, 5, {{2, 3}, {4, 8}, {5, 15}}},
      {"the oldest is out of the window", 10, 6, {{2, 3}, {4, 8}}},
      {"only the nearest", 3, 6, {{2, 3}}},
  };
  for (const Case& c : cases) {
    BtMatchFinder finder;
    finder.Reset(c.window, {kUnbounded, 32});
    ASSERT_EQ(finder.Append(data), 0u);
    EXPECT_EQ(FindAt(finder, 15, c.limit), c.want) << c.name;
    EXPECT_TRUE(FindAt(finder, 14, 6).empty()) << c.name << ": positions behind the last one yield nothing";
  }
}

TEST(BtMatchFinderTest, AgreesWithExhaustiveSearch) {
  uint32_t seed = 99;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  Bytes fourLetters(6000), phrases;
  for (uint8_t& b : fourLetters) b = uint8_t('a' + next() % 4);
  while (phrases.size() < 6000) {
    static const char* words[] = {"tree ", "node ", "suffix ", "match ", "nodes ", "tr", "\n"};
    for (const char* w = words[next() % 7]; *w; ++w) phrases.push_back(uint8_t(*w));
  }
  const Bytes runs = [] {
    Bytes r;
    for (unsigned k = 1; r.size() < 2500; ++k) r.insert(r.end(), k % 300, uint8_t(k % 3));
    return r;
  }();
  struct Case {
    const char* name;
    const Bytes& data;
    uint32_t window;
    uint32_t nice;
    size_t step;  // every step-th position is asked for, the others are passed over
  } cases[] = {
      {"four letters", fourLetters, 1 << 16, 48, 1},
      {"four letters, small window", fourLetters, 700, 48, 1},
      {"phrases, every third position", phrases, 1 << 16, 64, 3},
      {"runs longer than the nice length", runs, 1 << 16, 40, 1},
  };
  for (const Case& c : cases) {
    BtMatchFinder finder;
    finder.Reset(c.window, {kUnbounded, c.nice});
    finder.Append(c.data);
    for (size_t pos = 0; pos < c.data.size(); pos += c.step) {
      const uint32_t limit = uint32_t(std::min<size_t>(c.data.size() - pos, 300));
      const Matches m = FindAt(finder, pos, limit);
      uint32_t previous = 1;
      for (const auto& [length, distance] : m) {
        ASSERT_GT(length, previous) << c.name << " at " << pos;
        ASSERT_TRUE(distance >= 1 && distance <= c.window && distance <= pos) << c.name << " at " << pos;
        ASSERT_EQ(MatchLengthAt(&c.data[pos], &c.data[pos - distance], limit), length) << c.name << " at " << pos;
        previous = length;
      }
      SCOPED_TRACE(c.name);
      ExpectLongest(m.empty() ? 0 : m.back().first, BruteLongest(c.data.data(), pos, limit, c.window), c.nice, pos);
    }
  }
}

TEST(BtMatchFinderTest, AppendsKeepMatchesInsideTheWindow) {
  constexpr uint32_t kWindow = 1500;
  constexpr size_t kChunk = 1000;
  uint32_t seed = 5;
  Bytes all;
  while (all.size() < 8 * kChunk) {
    // Phrases that come back from up to about 2000 bytes before, so some fall out of the window.
    seed = seed * 1103515245u + 12345u;
    const size_t back = 100 + (seed >> 16) % 1900;
    if (all.size() > back + 40 && (seed & 1)) {
      const size_t from = all.size() - back;
      for (size_t i = 0; i < 40; ++i) all.push_back(all[from + i]);
    } else {
      all.push_back(uint8_t('a' + (seed >> 20) % 26));
    }
  }
  BtMatchFinder finder;
  finder.Reset(kWindow, {kUnbounded, 64});
  for (size_t at = 0; at < all.size(); at += kChunk) {
    const size_t begin =
        finder.Append(std::span(all).subspan(at, std::min(kChunk, all.size() - at)), at + kChunk < all.size());
    const uint8_t* data = finder.Data();
    for (size_t pos = begin; pos < finder.Size(); ++pos) {
      const uint32_t limit = uint32_t(finder.Size() - pos);
      const Matches m = FindAt(finder, pos, limit);
      for (const auto& [length, distance] : m) {
        ASSERT_TRUE(distance >= 1 && distance <= kWindow && distance <= pos);
        ASSERT_EQ(MatchLengthAt(data + pos, data + pos - distance, limit), length);
      }
      ExpectLongest(m.empty() ? 0 : m.back().first, BruteLongest(data, pos, limit, kWindow), 64, at + pos - begin);
    }
  }
}

}  // namespace
}  // namespace kvr::lzenc
