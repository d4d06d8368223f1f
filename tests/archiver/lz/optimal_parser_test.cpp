// The top level's optimal parser against the lazy parser it replaced: on every corpus its stream is no
// larger and decodes to the original, and on varied data it reaches every kind of main symbol.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/bt_match_finder.h"
#include "archiver/lz/huffman_block.h"
#include "archiver/lz/huffman_lz_encoder.h"
#include "archiver/lz/lz_parser.h"
#include "archiver/lz/match_finder.h"
#include "archiver/lz/optimal_parser.h"
#include "format/distance_slots.h"
#include "format/methods.h"
#include "lz_test_data.h"
#include "test_lz_decoder.h"

namespace kvr::lzenc {
namespace {

using test::Bytes;

constexpr unsigned kTopLevel = 4;
constexpr uint8_t kDictionaryCode = 2;  // 128 KiB

// The entry stream of `tokens` over `data`: Huffman blocks only, as the encoder writes a run.
std::vector<uint8_t> WriteTokens(const Bytes& data, const std::vector<Token>& tokens, const DistanceSlots& slots) {
  SymbolHistory history;
  std::vector<CodedSymbol> symbols;
  size_t pos = 0;
  for (const Token& token : tokens) {
    AppendSymbols(token, data.data(), pos, slots, history, symbols);
    pos += token.length;
  }
  EXPECT_EQ(pos, data.size());
  BitWriter out;
  for (size_t first = 0; first < symbols.size(); first += kMaxBlockSymbols) {
    const size_t count = std::min<size_t>(kMaxBlockSymbols, symbols.size() - first);
    WriteHuffmanBlock(out, std::span<CodedSymbol>(symbols).subspan(first, count), kTopLevel);
  }
  return out.Finish();
}

// The lazy parser and the chain-fed optimal parser see the same candidates, so that comparison is of
// parsing alone; the tree-fed parse sees more of them and must do no worse either.
TEST(OptimalParserTest, NeverLargerThanTheLazyParseAndDecodes) {
  const struct {
    const char* name;
    std::function<Bytes()> make;
  } rows[] = {
      {"text", [] { return test::TextData(300000, 5); }},
      {"records", [] { return test::RecordData(200000); }},
      {"code", [] { return test::CodeData(200000); }},
      {"text, noise and runs",
       [] {
         return test::Concat({test::TextData(60000, 7), test::NoiseData(20000), Bytes(40000, 'x'),
                              test::TextData(60000, 7)});
       }},
  };
  const DistanceSlots& slots = DistanceSlotsFor(DictionaryBytes(kDictionaryCode));
  for (const auto& row : rows) {
    const Bytes data = row.make();
    MatchFinder finder;
    finder.Reset(DictionaryBytes(kDictionaryCode));
    const size_t begin = finder.Append(data);
    std::vector<Token> lazy;
    RepeatDistances reps{};
    const OptimalParams params;
    LzParser(finder, slots, {params.depth, params.nice, true}).Parse(begin, begin + data.size(), reps, lazy);
    const std::vector<uint8_t> lazyPacked = WriteTokens(data, lazy, slots);
    for (const bool fromTree : {false, true}) {
      const std::string what = std::string(row.name) + (fromTree ? ", tree" : ", chains");
      BtMatchFinder tree;
      tree.Reset(DictionaryBytes(kDictionaryCode), {params.depth, params.nice});
      const size_t treeBegin = tree.Append(data);
      const TreeSource source = fromTree ? TreeSource{&tree, treeBegin - begin} : TreeSource{};
      std::vector<Token> optimal;
      SymbolHistory history;
      OptimalParser(finder, slots, params).Parse(begin, begin + data.size(), history, optimal, source);
      const std::vector<uint8_t> optimalPacked = WriteTokens(data, optimal, slots);
      EXPECT_LE(optimalPacked.size(), lazyPacked.size()) << what;
      test::TestLzDecoder decoder;
      std::vector<uint8_t> out;
      ASSERT_TRUE(decoder.DecodeEntry(optimalPacked, data.size(), 0, false, kDictionaryCode, out))
          << what << ": " << decoder.Error();
      EXPECT_TRUE(out == data) << what;
    }
  }
}

// Text, records, code and a long run: every repeat slot, the replay, symbol 257, all three match
// classes and the long-length escape come out of the top level and decode.
TEST(OptimalParserTest, TopLevelReachesEveryMainSymbolKind) {
  const Bytes data = test::Concat({test::TextData(200000, 41), test::RecordData(100000), test::CodeData(100000),
                                   test::NoiseData(1000), Bytes(50000, 0)});
  HuffmanLzEncoder encoder;
  std::vector<uint8_t> packed;
  ASSERT_EQ(encoder.Encode({kTopLevel, 7, 0, false}, data, packed), ERR_NONE);
  test::TestLzDecoder decoder;
  std::vector<uint8_t> out;
  ASSERT_TRUE(decoder.DecodeEntry(packed, data.size(), 0, false, 7, out)) << decoder.Error();
  ASSERT_TRUE(out == data);
  const test::StreamUsage& usage = decoder.Usage();
  const struct {
    const char* kind;
    unsigned first, last;
  } kinds[] = {{"replay", 256, 256},       {"last distance byte", 257, 257}, {"repeat 0", 258, 258},
               {"repeat 1", 259, 259},     {"repeat 2", 260, 260},           {"repeat 3", 261, 261},
               {"length 2", 262, 269},     {"length 3", 270, 285},           {"long", 286, 309},
               {"escaped length", 310, 310}};
  for (const auto& k : kinds) {
    uint64_t n = 0;
    for (unsigned s = k.first; s <= k.last; ++s) n += usage.symbols[s];
    EXPECT_GT(n, 0u) << k.kind;
  }
}

}  // namespace
}  // namespace kvr::lzenc
