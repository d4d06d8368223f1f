// Canonical code construction and the three ways of transmitting code lengths, on hand-built bit
// streams.
#include "codec/lz/huffman_table.h"

#include <gtest/gtest.h>

#include "codec_test_support.h"

namespace kvr {
namespace {

using test::BitWriter;
using test::FakeHost;

// A bit reader started on `bits` followed by a marker nibble 1010 and padding.
struct Reader {
  explicit Reader(const std::string& bits) : input(host) {
    BitWriter w;
    w.Bits(bits).Bits("1010");
    host.BeginEntry(w.Finish(), 0);
    EXPECT_TRUE(input.Allocate());
    input.StartEntry();
  }
  // True when exactly the bits before the marker have been consumed.
  bool AtMarker() { return input.ReadBits(4) == 0xA; }
  FakeHost host;
  BitInput input;
};

void SetLengths(HuffmanTable& t, const std::vector<uint8_t>& lengths, uint32_t maxBits) {
  ASSERT_TRUE(t.Create(uint32_t(lengths.size()), maxBits));
  std::copy(lengths.begin(), lengths.end(), t.Lengths());
}

TEST(HuffmanTableTest, BuildsCanonicalCodesAndDecodesExactlyTheirBits) {
  struct Case {
    const char* name;
    std::vector<uint8_t> lengths;
    uint32_t maxBits;
    std::string bits;
    std::vector<uint32_t> want;
  } cases[] = {
      {"two one-bit codes", {1, 1}, 7, "0 1 1 0", {0, 1, 1, 0}},
      {"1,2,2: codes 0, 10, 11", {1, 2, 2}, 7, "0 10 11 10 0", {0, 1, 2, 1, 0}},
      {"equal lengths in symbol order, zeros skipped", {0, 2, 0, 2, 2, 2}, 15, "11 00 01 10", {5, 1, 3, 4}},
      {"15-bit codes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, 15,
       "0 111111111111111 111111111111110 10", {0, 15, 14, 1}},
  };
  for (Case& c : cases) {
    HuffmanTable t;
    SetLengths(t, c.lengths, c.maxBits);
    ASSERT_TRUE(t.Build()) << c.name;
    Reader r(c.bits);
    for (uint32_t want : c.want) EXPECT_EQ(t.Decode(r.input), want) << c.name;
    EXPECT_TRUE(r.AtMarker()) << c.name;
  }
}

TEST(HuffmanTableTest, RefusesIncompleteOverfullAndTooLongCodes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> lengths;
    uint32_t maxBits;
  } cases[] = {
      {"incomplete 1,2", {1, 2}, 7},
      {"over-full 1,1,1", {1, 1, 1}, 7},
      {"no codes", {0, 0, 0}, 15},
      {"a single code", {0, 1, 0}, 15},
      {"length above maxBits", {1, 2, 3, 4, 5, 6, 7, 8, 8}, 7},
  };
  for (Case& c : cases) {
    HuffmanTable t;
    SetLengths(t, c.lengths, c.maxBits);
    EXPECT_FALSE(t.Build()) << c.name;
  }
}

// Pre-table lengths (19 x 4 bits): symbols 1 and 2 get length 2, and 16 and 17 the lengths given.
// Symbol 18 gets length 1 when both are 0 (codes 18 = 0, 1 = 10, 2 = 11), else length 2.
std::string PreTable(uint8_t s16, uint8_t s17) {
  std::string bits;
  for (int s = 0; s < 19; ++s) {
    uint8_t len = 0;
    if (s == 1 || s == 2) len = 2;
    if (s == 18) len = (s16 || s17) ? 2 : 1;
    if (s == 16) len = s16;
    if (s == 17) len = s17;
    for (int b = 3; b >= 0; --b) bits += char('0' + ((len >> b) & 1));
  }
  return bits;
}

TEST(HuffmanTableTest, ReadsLengthsThroughThePreTable) {
  struct Case {
    const char* name;
    std::string pre;  // pre-table lengths
    std::string bits;  // the coded lengths
    uint32_t symbols;
    std::vector<uint8_t> want;  // empty: the set is invalid
  } cases[] = {
      // Pre-table {1:2, 2:2, 18:1}: 18 = "0", 1 = "10", 2 = "11".
      // "10" "10" -> lengths 1, 1; "0" + 1111111 -> 18 with 127 + 11 = 138 zeros, cut at the end.
      {"zero run of 138 cut at the end of a 25-symbol table", PreTable(0, 0), "10 10 0 1111111", 25,
       {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Pre-table {1:2, 2:2, 16:2, 18:2}: 1 = "00", 2 = "01", 16 = "10", 18 = "11".
      // "01" -> length 2; "10" + 00 -> repeat it 3 times.
      {"repeat the previous length", PreTable(2, 0), "01 10 00", 4, {2, 2, 2, 2}},
      {"repeat with nothing before it", PreTable(2, 0), "10 00", 4, {}},
      // Pre-table {1:2, 2:2, 17:2, 18:2}: 17 = "10"; "10" + 000 -> 3 zeros, then "00" "00" -> 1, 1.
      {"short zero run", PreTable(0, 2), "10 000 00 00", 5, {0, 0, 0, 1, 1}},
  };
  for (Case& c : cases) {
    Reader r(c.pre + c.bits);
    HuffmanTable pre;
    ASSERT_TRUE(pre.Create(19, 7));
    ASSERT_TRUE(ReadPreTable(r.input, pre)) << c.name;
    HuffmanTable t;
    ASSERT_TRUE(t.Create(c.symbols, 15));
    const bool ok = ReadLengthsWithPreTable(r.input, pre, t);
    EXPECT_EQ(ok, !c.want.empty()) << c.name;
    if (!ok) continue;
    EXPECT_EQ(std::vector<uint8_t>(t.Lengths(), t.Lengths() + c.symbols), c.want) << c.name;
    EXPECT_TRUE(r.AtMarker()) << c.name;
  }
}

TEST(HuffmanTableTest, PreTableRefusesLengthsAboveSeven) {
  // Symbol 0 length 8 (1000), the rest 0.
  Reader r("1000" + std::string(18 * 4, '0'));
  HuffmanTable pre;
  ASSERT_TRUE(pre.Create(19, 7));
  EXPECT_FALSE(ReadPreTable(r.input, pre));
}

TEST(HuffmanTableTest, ReadsDeltaCodedLengths) {
  struct Case {
    const char* name;
    std::string bits;
    uint32_t symbols;
    std::vector<uint8_t> want;  // lengths read
    bool valid;
  } cases[] = {
      // 0100: first length 4; 0: 4; 0: 4; 10: 5. Not a complete code, but read as written.
      {"same, same, plus one", "0100 0 0 10", 4, {4, 4, 4, 5}, false},
      // 0010: 2; 1101: +2 = 4; 1100: -1 = 3; 111 0001: set to 1.
      {"plus two, minus one, set", "0010 1101 1100 111 0001", 4, {2, 4, 3, 1}, false},
      // 0001: 1; 0: 1 -> {1, 1}, complete.
      {"complete pair", "0001 0", 2, {1, 1}, true},
      // 0000: 0; 1100: -1 -> below 0.
      {"length below zero", "0000 1100", 2, {}, false},
      // 1111: 15; 10: 16 -> above maxBits.
      {"length above 15", "1111 10", 2, {}, false},
  };
  for (Case& c : cases) {
    Reader r(c.bits);
    HuffmanTable t;
    ASSERT_TRUE(t.Create(c.symbols, 15));
    EXPECT_EQ(ReadLengthsDelta(r.input, t), c.valid) << c.name;
    if (c.want.empty()) continue;
    EXPECT_EQ(std::vector<uint8_t>(t.Lengths(), t.Lengths() + c.symbols), c.want) << c.name;
    EXPECT_TRUE(r.AtMarker()) << c.name;
  }
}

TEST(HuffmanTableTest, ReadsFixedWidthLengths) {
  // Width 0: every length 0, which no code can be built from.
  Reader zero("0000");
  HuffmanTable t;
  ASSERT_TRUE(t.Create(16, 15));
  EXPECT_FALSE(ReadLengthsFixedWidth(zero.input, t));
  // Width 3: sixteen lengths of 4 (100), a complete code.
  std::string bits = "0011";
  for (int i = 0; i < 16; ++i) bits += "100";
  Reader four(bits);
  EXPECT_TRUE(ReadLengthsFixedWidth(four.input, t));
  EXPECT_TRUE(four.AtMarker());
}

}  // namespace
}  // namespace kvr
