// The encoder's coding pieces against hand-worked values: bit order, length-limited code lengths and
// canonical codes, the two ways of sending code lengths, the range coder, and the stream layout of a
// tiny entry and of a modelled block, bit by bit; and how a parse is cut around modelled segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <random>
#include <tuple>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/code_lengths.h"
#include "archiver/lz/huffman_lz_encoder.h"
#include "archiver/lz/lz_codes.h"
#include "archiver/lz/modelled_block.h"
#include "archiver/lz/table_encoding.h"
#include "archiver/lz/token_cursor.h"
#include "lz_bits.h"

namespace kvr::lzenc {
namespace {

using test::Binary;
using test::Spaced;
using test::StreamBits;

TEST(BitWriterTest, FillsWordsFromTheTopAndStoresThemLittleEndian) {
  const struct {
    const char* name;
    std::vector<std::pair<uint32_t, unsigned>> writes;
    std::vector<uint8_t> want;
  } rows[] = {
      // Bytes 01..08 form the words 0x04030201 and 0x08070605; the first 8 bits are 0x04.
      {"bytes 01 to 08",
       {{4, 8}, {3, 8}, {2, 8}, {1, 8}, {8, 8}, {7, 8}, {6, 8}, {5, 8}},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"one bit lands in the last byte", {{1, 1}}, {0, 0, 0, 0x80}},
      {"a 32-bit write across words", {{0x5, 3}, {0xDEADBEEF, 32}}, {0xDD, 0xB7, 0xD5, 0xBB, 0, 0, 0, 0xE0}},
      {"zero-bit writes add nothing", {{0xFF, 0}, {0x3, 2}, {0xFF, 0}}, {0, 0, 0, 0xC0}},
      {"high bits above the count are ignored", {{0xFFFFFFFF, 4}}, {0, 0, 0, 0xF0}},
      {"nothing written, nothing emitted", {}, {}},
  };
  for (const auto& row : rows) {
    BitWriter out;
    uint64_t bits = 0;
    for (const auto& [value, count] : row.writes) {
      out.Write(value, count);
      bits += count;
    }
    EXPECT_EQ(out.BitCount(), bits) << row.name;
    EXPECT_EQ(out.Finish(), row.want) << row.name;
  }
}

uint64_t KraftSum(const std::vector<uint8_t>& lengths, unsigned maxBits) {
  uint64_t sum = 0;
  for (uint8_t l : lengths)
    if (l != 0) sum += uint64_t(1) << (maxBits - l);
  return sum;
}

// Plain Huffman without a limit, for comparing costs.
uint64_t UnlimitedHuffmanCost(const std::vector<uint32_t>& counts, unsigned& depth) {
  std::priority_queue<std::pair<uint64_t, unsigned>, std::vector<std::pair<uint64_t, unsigned>>,
                      std::greater<>>
      heap;
  for (uint32_t c : counts)
    if (c != 0) heap.push({c, 0});
  uint64_t cost = 0;
  depth = 0;
  while (heap.size() > 1) {
    const auto a = heap.top();
    heap.pop();
    const auto b = heap.top();
    heap.pop();
    cost += a.first + b.first;
    depth = std::max(depth, std::max(a.second, b.second) + 1);
    heap.push({a.first + b.first, std::max(a.second, b.second) + 1});
  }
  return cost;
}

TEST(CodeLengthsTest, HandWorkedSets) {
  const struct {
    const char* name;
    std::vector<uint32_t> counts;
    unsigned maxBits;
    std::vector<uint8_t> want;
  } rows[] = {
      {"two symbols", {3, 9}, 15, {1, 1}},
      // The partner of a lone symbol is the lowest unused one.
      {"one counted symbol gets a partner", {0, 0, 5, 0}, 15, {1, 0, 1, 0}},
      {"nothing counted still makes a code", {0, 0, 0}, 7, {1, 1, 0}},
      {"skewed", {8, 4, 2, 1, 1}, 15, {1, 2, 3, 4, 4}},
      {"skewed under a limit of 3", {8, 4, 2, 1, 1}, 3, {1, 3, 3, 3, 3}},
      {"flat", {5, 5, 5, 5}, 15, {2, 2, 2, 2}},
  };
  for (const auto& row : rows) {
    const std::vector<uint8_t> lengths = LimitedCodeLengths(row.counts, row.maxBits);
    EXPECT_EQ(lengths, row.want) << row.name;
    EXPECT_EQ(KraftSum(lengths, row.maxBits), uint64_t(1) << row.maxBits) << row.name;
  }
}

TEST(CodeLengthsTest, RandomSetsAreCompleteLimitedAndOptimal) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const bool preTable = round % 2 == 1;
    const unsigned maxBits = preTable ? kMaxPreCodeBits : kMaxCodeBits;
    std::vector<uint32_t> counts(preTable ? kPreSymbols : kMainSymbols);
    for (auto& c : counts) {
      // Geometric spreads push plain Huffman well past the limit.
      const unsigned shape = rng() % 4;
      c = shape == 0 ? 0 : shape == 1 ? rng() % 4 : (1u << (rng() % 20)) + rng() % 100;
    }
    const std::vector<uint8_t> lengths = LimitedCodeLengths(counts, maxBits);
    ASSERT_LE(*std::max_element(lengths.begin(), lengths.end()), maxBits);
    ASSERT_EQ(KraftSum(lengths, maxBits), uint64_t(1) << maxBits) << round;
    for (size_t s = 0; s < counts.size(); ++s) {
      if (counts[s] != 0) {
        ASSERT_NE(lengths[s], 0) << round;
      }
    }
    unsigned depth = 0;
    const uint64_t unlimited = UnlimitedHuffmanCost(counts, depth);
    const uint64_t cost = CodedBits(counts, lengths);
    if (depth <= maxBits) {
      EXPECT_EQ(cost, unlimited) << round;
    } else {
      EXPECT_GE(cost, unlimited) << round;
    }
  }
}

TEST(CodeLengthsTest, CanonicalCodes) {
  const struct {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> want;
  } rows[] = {
      {{1, 2, 2}, {0b0, 0b10, 0b11}},
      {{1, 1}, {0, 1}},
      // The textbook example: lengths (3, 3, 3, 3, 3, 2, 4, 4).
      {{3, 3, 3, 3, 3, 2, 4, 4}, {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111}},
      {{0, 2, 0, 1, 2}, {0, 0b10, 0, 0b0, 0b11}},
  };
  for (const auto& row : rows) EXPECT_EQ(CanonicalCodes(row.lengths), row.want);
}

TEST(TableEncodingTest, DeltaCodedLengths) {
  const struct {
    const char* name;
    std::vector<uint8_t> lengths;
    std::string want;
  } rows[] = {
      {"4 then 0, 0, 10", {4, 4, 4, 5}, Spaced("0100 0 0 10")},
      {"down one and up two", {7, 6, 8}, Spaced("0111 1100 1101")},
      {"other steps send the length", {2, 9, 0}, Spaced("0010 111 1001 111 0000")},
      {"up from zero", {0, 1, 0}, Spaced("0000 10 1100")},
  };
  for (const auto& row : rows) {
    BitWriter out;
    WriteDeltaLengths(out, row.lengths);
    EXPECT_EQ(out.BitCount(), row.want.size()) << row.name;
    EXPECT_EQ(DeltaLengthBits(row.lengths), row.want.size()) << row.name;
    EXPECT_EQ(StreamBits(out.Finish()).substr(0, row.want.size()), row.want) << row.name;
  }
}

TEST(TableEncodingTest, RunItems) {
  const auto zeros = [](size_t n) { return std::vector<uint8_t>(n, 0); };
  const struct {
    const char* name;
    std::vector<uint8_t> lengths;
    std::vector<std::pair<int, int>> want;  // symbol, extra
  } rows[] = {
      {"138 zeros", zeros(138), {{18, 127}}},
      {"139 zeros", zeros(139), {{18, 127}, {0, 0}}},
      {"11 zeros", zeros(11), {{18, 0}}},
      {"10 zeros", zeros(10), {{17, 7}}},
      {"3 zeros", zeros(3), {{17, 0}}},
      {"2 zeros", zeros(2), {{0, 0}, {0, 0}}},
      {"eight fives", {5, 5, 5, 5, 5, 5, 5, 5}, {{5, 0}, {16, 3}, {5, 0}}},
      {"four threes", {3, 3, 3, 3}, {{3, 0}, {16, 0}}},
      {"three threes", {3, 3, 3}, {{3, 0}, {3, 0}, {3, 0}}},
      {"mixed", {1, 0, 0, 0, 2, 2}, {{1, 0}, {17, 0}, {2, 0}, {2, 0}}},
  };
  for (const auto& row : rows) {
    std::vector<RunItem> items;
    AppendRunItems(row.lengths, items);
    std::vector<std::pair<int, int>> got;
    for (const RunItem& item : items) got.push_back({item.symbol, item.extra});
    EXPECT_EQ(got, row.want) << row.name;
  }
}

// A one-byte entry "A" at level 1, worked out by hand. Main table: 'A' and its partner symbol 0 get
// length 1; the unused repeat-length and slot tables get {1, 1} on symbols 0 and 1. Through the
// pre-table the three tables cost 122 bits, by delta code 412, so the pre-table is sent: it holds
// symbol 1 (a length of 1) and symbol 18 (a zero run), each with length 1, codes 0 and 1.
TEST(StreamLayoutTest, OneByteEntry) {
  HuffmanLzEncoder encoder;
  std::vector<uint8_t> packed;
  ASSERT_EQ(encoder.Encode({1, 0, 0, false}, std::vector<uint8_t>{'A'}, packed), ERR_NONE);
  std::string pre;
  for (unsigned s = 0; s < kPreSymbols; ++s) pre += Binary(s == 1 || s == 18 ? 1 : 0, 4);
  const std::string want = std::string("0") +  // a Huffman block
                           Binary(1, 15) +     // of one symbol
                           "0" +               // no low-distance table
                           "0" +               // one main table
                           "0" +               // sent through the pre-table
                           pre +
                           // main: length 1 (symbol 0), 64 zeros, length 1 ('A'), 245 zeros
                           "0" + "1" + Binary(64 - 11, 7) + "0" + "1" + Binary(138 - 11, 7) + "1" +
                           Binary(107 - 11, 7) +
                           // repeat lengths: 1, 1, 23 zeros; slots: 1, 1, 52 zeros
                           "0" + "0" + "1" + Binary(23 - 11, 7) + "0" + "0" + "1" + Binary(52 - 11, 7) +
                           "1";  // 'A', the second code of length 1
  const std::string bits = StreamBits(packed);
  ASSERT_EQ(packed.size(), (want.size() + 31) / 32 * 4);
  EXPECT_EQ(bits.substr(0, want.size()), want);
  EXPECT_EQ(bits.substr(want.size()), std::string(bits.size() - want.size(), '0'));
}

TEST(StreamLayoutTest, EmptyEntryIsJustTheFilterHeader) {
  HuffmanLzEncoder encoder;
  std::vector<uint8_t> packed;
  ASSERT_EQ(encoder.Encode({4, 0, 0, false}, {}, packed), ERR_NONE);
  EXPECT_TRUE(packed.empty());
  ASSERT_EQ(encoder.Encode({4, 0, 1, false}, {}, packed), ERR_NONE);
  EXPECT_EQ(StreamBits(packed), std::string(32, '0'));  // filter word 0, then padding
}

// One byte 0xFF through one model: range 0xFFFFFFFF / 2048 = 0x1FFFFF; low = 2040 * 0x1FFFFF =
// 0xFEFFF808 and range = 8 * 0x1FFFFF = 0xFFFFF8 need no normalisation, so the body is the four
// bytes of low. A zero byte instead makes low 0 and range 0xFFFFF8, which shifts one zero byte out.
TEST(StreamLayoutTest, ModelledBlocks) {
  const struct {
    const char* name;
    ModelledLayout layout;
    std::vector<uint8_t> bytes;
    std::string want;
  } rows[] = {
      {"one byte 0xFF", {false, 0, 1, 1}, {0xFF},
       Spaced("1 0 000 00 00") + Binary(1, 15) + Binary(0xFE, 8) + Binary(0xFF, 8) + Binary(0xF8, 8) +
           Binary(0x08, 8)},
      {"one zero byte", {false, 0, 1, 1}, {0x00}, Spaced("1 0 000 00 00") + Binary(1, 15) + std::string(40, '0')},
      // Two model channels and three bytes: two zeros shift out one zero byte each, four more follow
      // from the flush, and the third byte is raw, right behind them.
      {"raw tail", {true, 2, 3, 2}, {0, 0, 0x5A},
       Spaced("1 1 010 10 01") + Binary(3, 15) + std::string(48, '0') + Binary(0x5A, 8)},
  };
  for (const auto& row : rows) {
    ModelledBlockEncoder encoder;
    BitWriter out;
    encoder.Write(out, row.layout, row.bytes);
    EXPECT_EQ(out.BitCount(), row.want.size()) << row.name;
    EXPECT_EQ(StreamBits(out.Finish()).substr(0, row.want.size()), row.want) << row.name;
  }
}

// A parse of offsets 100..120: literal, match 8 at distance 50, literal, match 10 at distance 7.
TEST(TokenCursorTest, CutsTokensAtRangeEdges) {
  const std::vector<Token> parse = {{1, 0, 0}, {8, 50, 0}, {1, 0, 0}, {10, 7, 0}};
  using Piece = std::tuple<size_t, uint32_t, uint32_t>;  // offset, length, distance
  const struct {
    const char* name;
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<Piece> want;
  } rows[] = {
      {"whole stretch", {{100, 120}}, {{100, 1, 0}, {101, 8, 50}, {109, 1, 0}, {110, 10, 7}}},
      {"match cut at both ends, then its tail",
       {{103, 106}, {106, 112}},
       {{103, 3, 50}, {106, 3, 50}, {109, 1, 0}, {110, 2, 7}}},
      {"one byte of a match is a literal", {{108, 111}, {119, 120}}, {{108, 1, 0}, {109, 1, 0}, {110, 1, 0}, {119, 1, 0}}},
      {"ranges skip tokens", {{100, 101}, {115, 120}}, {{100, 1, 0}, {115, 5, 7}}},
  };
  for (const auto& row : rows) {
    TokenCursor cursor(parse, 100);
    std::vector<Piece> got;
    for (const auto& [begin, end] : row.ranges)
      cursor.Emit(begin, end, [&](const Token& t, size_t at) { got.emplace_back(at, t.length, t.distance); });
    EXPECT_EQ(got, row.want) << row.name;
  }
}

TEST(LzFormatTest, SlotsCoverTheirDistances) {
  for (uint32_t window : {32768u, 1u << 20, 2u << 20, 4u << 20, 8u << 20, 16u << 20}) {
    const DistanceSlots& slots = DistanceSlotsFor(window);
    // 2, 4 and 8 MiB windows reach their own size; every other table stops at 1 MiB.
    EXPECT_EQ(slots.MaxDistance(), slots.slotCount == 48 ? 1u << 20 : window) << window;
    for (uint32_t d = 1; d <= slots.MaxDistance(); d += (d < 5000 ? 1 : 997)) {
      const unsigned k = SlotOf(slots, d);
      ASSERT_LT(k, slots.slotCount) << d;
      ASSERT_LE(slots.base[k], d - 1) << d;
      ASSERT_LT(d - 1, slots.base[k + 1]) << d;
    }
    EXPECT_EQ(SlotOf(slots, slots.MaxDistance()), slots.slotCount - 1) << window;
  }
  for (uint32_t v = 0; v < 256; ++v) {
    const unsigned k = LengthClass(v);
    ASSERT_LE(kLengthBase[k], v);
    ASSERT_LT(v, kLengthBase[k] + (1u << kLengthExtra[k]));
  }
  for (uint32_t d = 1; d <= kMaxMediumDistance; ++d) {
    const unsigned k = MediumDistanceCode(d);
    ASSERT_TRUE(d - 1 >= MediumBase(k) && d - 1 < MediumBase(k) + (1u << MediumBits(k))) << d;
    if (d <= kMaxShortDistance) {
      const unsigned s = ShortDistanceCode(d);
      ASSERT_TRUE(d - 1 >= kShortBase[s] && d - 1 < kShortBase[s] + (1u << kShortBits[s])) << d;
    }
  }
}

}  // namespace
}  // namespace kvr::lzenc
