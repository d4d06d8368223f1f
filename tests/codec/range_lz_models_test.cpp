// The method 7 model tables, kept as cumulative ends in lanes, against plain frequency arrays: the
// symbol a count position falls in, its interval, the increment, and the halving past the limit
// (including the widest extra length tables, which start above theirs).
#include "codec/lz/range_lz_models.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kvr::rangelz {
namespace {

struct PlainModel {
  std::vector<uint32_t> freq;

  uint32_t Start(uint32_t symbol) const {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < symbol; ++i) sum += freq[i];
    return sum;
  }
  uint32_t Total() const { return Start(uint32_t(freq.size())); }
  uint32_t SymbolAt(uint32_t position) const {
    uint32_t symbol = 0;
    while (Start(symbol + 1) <= position) ++symbol;
    return symbol;
  }
  void Count(uint32_t symbol, Adaptation a) {
    freq[symbol] += a.increment;
    if (Total() > a.limit)
      for (uint32_t& f : freq) f -= f / 2;
  }
};

// Positions at both ends of a symbol's interval and anywhere below the total, with a few symbols
// favoured so that frequencies drift apart and the total passes the limit many times.
template <uint32_t N>
void CheckAgainstPlain(Adaptation a) {
  SCOPED_TRACE(testing::Message() << "symbols " << N << ", increment " << a.increment << ", limit " << a.limit);
  FrequencyTable<N> table;
  table.Reset(a.increment);
  PlainModel plain{std::vector<uint32_t>(N, a.increment)};
  std::mt19937 random(N * 31 + a.increment);
  for (int step = 0; step < 4000; ++step) {
    const uint32_t total = plain.Total();
    ASSERT_EQ(table.Total(), total);
    uint32_t position;
    const uint32_t favoured = (random() % 3 == 0 ? uint32_t(random()) : uint32_t(step / 500)) % N;
    switch (random() % 3) {
      case 0: position = plain.Start(favoured); break;
      case 1: position = plain.Start(favoured + 1) - 1; break;
      default: position = uint32_t(random()) % total; break;
    }
    const uint32_t symbol = plain.SymbolAt(position);
    ASSERT_EQ(table.Find(position), symbol) << "position " << position << " at step " << step;
    ASSERT_EQ(table.Start(symbol), plain.Start(symbol));
    ASSERT_EQ(table.End(symbol), plain.Start(symbol + 1));
    table.Count(position, a);
    plain.Count(symbol, a);
  }
}

TEST(RangeLzModelsTest, CumulativeEndsFollowPlainFrequencies) {
  CheckAgainstPlain<2>({1, 255});
  CheckAgainstPlain<4>({1, 255});
  CheckAgainstPlain<6>({4, 1023});
  CheckAgainstPlain<8>({2, 255});
  CheckAgainstPlain<9>({8, 1023});
  CheckAgainstPlain<16>({1, 511});
  CheckAgainstPlain<16>({2, 511});
  CheckAgainstPlain<32>({2, 255});
  CheckAgainstPlain<50>({4, 1023});
  CheckAgainstPlain<64>({4, 255});
  CheckAgainstPlain<128>({4, 255});
}

}  // namespace
}  // namespace kvr::rangelz
