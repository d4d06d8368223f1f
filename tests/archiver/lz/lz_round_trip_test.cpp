// Round trips of the methods 1 to 4 encoder through the tests' own plain decoder: every level, window
// sizes with their slot tables, window wraps, solid runs, modelled blocks and each filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "archiver/archive_bytes.h"
#include "archiver/lz/huffman_lz_encoder.h"
#include "lz_test_data.h"
#include "test_lz_decoder.h"

namespace kvr {
namespace {

using test::Bytes;

struct Entry {
  Bytes data;
  uint8_t method = 4;
  uint8_t dictionaryCode = 0;
  uint8_t filterHeader = 0;
  bool solid = false;
};

// Packs the entries with one encoder and decodes them with one decoder, as an archive would.
void ExpectRoundTrip(HuffmanLzEncoder& encoder, const std::vector<Entry>& entries, const std::string& what,
                     test::TestLzDecoder* usedDecoder = nullptr) {
  test::TestLzDecoder ownDecoder;
  test::TestLzDecoder& decoder = usedDecoder != nullptr ? *usedDecoder : ownDecoder;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    std::vector<uint8_t> packed;
    const EncodeRequest request{e.method, e.dictionaryCode, e.filterHeader, e.solid};
    ASSERT_EQ(encoder.Encode(request, e.data, packed), ERR_NONE) << what << " entry " << i;
    EXPECT_EQ(packed.size() % 4, 0u) << what;
    std::vector<uint8_t> out;
    ASSERT_TRUE(decoder.DecodeEntry(packed, e.data.size(), e.filterHeader, e.solid, e.dictionaryCode, out))
        << what << " entry " << i << ": " << decoder.Error();
    ASSERT_TRUE(out == e.data) << what << " entry " << i << " differs";
  }
}

TEST(LzRoundTripTest, SingleEntriesAtEveryLevel) {
  const struct {
    const char* name;
    std::function<Bytes()> make;
    uint8_t dictionaryCode;
  } rows[] = {
      {"empty", [] { return Bytes(); }, 0},
      {"one byte", [] { return Bytes{'A'}; }, 0},
      {"two bytes",
       [] {
         return Bytes{7, 7};
       },
       0},
      {"text", [] { return test::TextData(100000); }, 2},
      {"noise", [] { return test::NoiseData(40000); }, 0},
      {"zeros, escape lengths", [] { return Bytes(70000, 0); }, 1},
      {"records", [] { return test::RecordData(120000); }, 3},
      {"audio", [] { return test::AudioData(90000); }, 1},
      {"mixed wraps a 32 KiB window",
       [] {
         return test::Concat({test::TextData(50000), test::NoiseData(30000), test::TextData(40000, 9)});
       },
       0},
  };
  for (const auto& row : rows) {
    const Bytes data = row.make();
    for (uint8_t method = 1; method <= 4; ++method) {
      HuffmanLzEncoder encoder;
      ExpectRoundTrip(encoder, {{data, method, row.dictionaryCode}},
                      std::string(row.name) + " method " + std::to_string(method));
    }
  }
}

// Distances that need the wider slot tables of 2, 4 and 8 MiB windows, and the 1 MiB cap above them.
TEST(LzRoundTripTest, FarMatchesForEachWindowSize) {
  const Bytes block = test::NoiseData(20000, 11);
  const Bytes gap = test::TextData(1500000, 12);
  const Bytes data = test::Concat({block, gap, block});  // the repeat is 1.52 MB back
  for (uint8_t code : {6, 7, 8, 9}) {
    HuffmanLzEncoder encoder;
    test::TestLzDecoder decoder;
    ExpectRoundTrip(encoder, {{data, 1, code}}, "dictionary code " + std::to_string(code), &decoder);
    // Only 2, 4 and 8 MiB windows reach beyond 1 MiB; 16 MiB falls back to the 48-slot table.
    if (code == 9) {
      EXPECT_EQ(decoder.Usage().distancesAbove1MiB, 0u);
    } else {
      EXPECT_GT(decoder.Usage().distancesAbove1MiB, 0u) << int(code);
    }
  }
}

TEST(LzRoundTripTest, LargeEntrySpansSeveralChunks) {
  const Bytes data =
      test::Concat({test::TextData(3000000, 21), test::RecordData(2500000), test::TextData(600000, 21)});
  HuffmanLzEncoder encoder;
  ExpectRoundTrip(encoder, {{data, 1, 5}}, "large");
}

TEST(LzRoundTripTest, SolidEntriesShareTheWindow) {
  const Bytes text = test::TextData(30000, 31);
  HuffmanLzEncoder encoder;
  // Identical second entry: everything is a match into the previous one. The third wraps the 32 KiB
  // window in the middle, the fourth starts a new run, the fifth continues it; the levels change the
  // match finder's index on the way (level 1 keeps heads only, the others chains).
  ExpectRoundTrip(encoder,
                  {{text, 4, 0, 0, false},
                   {text, 3, 0, 0, true},
                   {test::AudioData(20000), 2, 0, 0, true},
                   {test::RecordData(5000), 1, 0, 0, false},
                   {test::RecordData(9000), 4, 0, 1, true},
                   {test::RecordData(7000), 1, 0, 0, true}},
                  "solid run");
  std::vector<uint8_t> packed;
  EXPECT_EQ(encoder.Encode({4, 1, 0, true}, text, packed), ERR_BAD_PARAMETER);
}

// The top level searches a tree of its own, which must take in the history a lower level left: a
// solid repeat of an entry costs next to nothing whichever level packed the first copy.
TEST(LzRoundTripTest, TopLevelFindsTheHistoryOfLowerLevels) {
  const Bytes text = test::TextData(40000, 17);
  for (const uint8_t firstLevel : {1, 3, 4}) {
    HuffmanLzEncoder encoder;
    std::vector<uint8_t> first, second;
    ASSERT_EQ(encoder.Encode({firstLevel, 2, 0, false}, text, first), ERR_NONE);
    ASSERT_EQ(encoder.Encode({4, 2, 0, true}, text, second), ERR_NONE);
    EXPECT_LT(second.size(), text.size() / 100) << "after level " << int(firstLevel);
    ExpectRoundTrip(encoder, {{text, firstLevel, 2, 0, false}, {text, 4, 2, 0, true}, {text, 4, 2, 0, true}},
                    "level " + std::to_string(firstLevel) + " then the top level");
  }
}

// The higher levels reach every part of the format on ordinary data: repeat and replay symbols,
// short and medium matches, the low-distance table, two main tables and symbol 257; level 1 keeps to
// one main table.
TEST(LzRoundTripTest, LevelsUseTheCodingFeatures) {
  const Bytes data =
      test::Concat({test::TextData(200000, 41), test::RecordData(100000), test::CodeData(100000)});
  const auto count = [](const test::StreamUsage& u, unsigned first, unsigned last) {
    uint64_t n = 0;
    for (unsigned s = first; s <= last; ++s) n += u.symbols[s];
    return n;
  };
  for (uint8_t method : {1, 4}) {
    HuffmanLzEncoder encoder;
    test::TestLzDecoder decoder;
    ExpectRoundTrip(encoder, {{data, method, 7}}, "features", &decoder);
    const test::StreamUsage& u = decoder.Usage();
    EXPECT_GT(count(u, 256, 256), 0u) << int(method);
    EXPECT_GT(count(u, 258, 261), 0u) << int(method);
    EXPECT_GT(count(u, 262, 269), 0u) << int(method);
    EXPECT_GT(count(u, 270, 285), 0u) << int(method);
    EXPECT_GT(count(u, 286, 309), 0u) << int(method);
    EXPECT_GT(u.lowTableBlocks, 0u) << int(method);
    if (method == 1) {
      EXPECT_EQ(u.twoTableBlocks, 0u);
      EXPECT_EQ(count(u, 257, 257), 0u);
    } else {
      EXPECT_GT(u.twoTableBlocks, 0u);
      EXPECT_GT(count(u, 257, 257), 0u);
    }
  }
  // Long runs need the 14-bit escape of symbol 310.
  HuffmanLzEncoder encoder;
  test::TestLzDecoder decoder;
  ExpectRoundTrip(encoder, {{test::Concat({test::NoiseData(1000), Bytes(50000, 0)}), 2, 0}}, "escape",
                  &decoder);
  EXPECT_GT(count(decoder.Usage(), 310, 310), 0u);
}

TEST(LzRoundTripTest, FirstEntryMarkedSolidStartsFresh) {
  HuffmanLzEncoder encoder;
  ExpectRoundTrip(encoder, {{test::TextData(5000), 4, 0, 0, true}}, "first solid");
}

TEST(LzRoundTripTest, Filters) {
  const Bytes code = test::CodeData(100000);
  const Bytes audio = test::AudioData(100000);
  const Bytes image = test::ImageData(211, 150);
  const Bytes records = test::RecordData(50000);
  const struct {
    const char* name;
    const Bytes& data;
    const char* filter;
    uint8_t dictionaryCode;
    uint16_t wantWord;
  } rows[] = {
      {"none", records, "none", 0, 0},
      {"x86", code, "x86", 0, 0x2},
      {"x86, short last block", code, "x86", 1, 0x2},
      {"delta bytes, 4 channels", records, "delta:0,4", 0, 0x4},
      {"delta words with offset", audio, "delta:1,1,1001", 0, 0x4},
      {"delta eight predictors", records, "delta:2,1,40000", 0, 0x4},
      {"image", image, "image:211", 1, 0x8},
      {"image with offset", image, "image:211,54", 0, 0x8},
      {"x86 and delta", code, "x86+delta:0,1,90000", 0, 0x6},
  };
  for (const auto& row : rows) {
    HuffmanLzOptions options;
    options.filter = *ParseLzFilterChoice(row.filter);
    HuffmanLzEncoder encoder(options);
    ExpectRoundTrip(encoder, {{row.data, 3, row.dictionaryCode, 1}}, row.name);
    EXPECT_EQ(encoder.LastEntryStats().filterWord, row.wantWord) << row.name;
  }
}

TEST(LzRoundTripTest, FiltersInSolidEntriesFollowTheWindowBlocks) {
  LzFilterChoice delta = *ParseLzFilterChoice("delta:1,1");
  HuffmanLzOptions options;
  options.filter = delta;
  HuffmanLzEncoder encoder(options);
  // The second entry starts at window position 30001 (odd): its first output block is 2767 bytes.
  ExpectRoundTrip(encoder,
                  {{test::TextData(30001), 4, 0, 1, false},
                   {test::AudioData(70000), 4, 0, 1, true},
                   {test::CodeData(40000), 4, 0, 1, true}},
                  "solid filters");
}

TEST(LzRoundTripTest, UnrepresentableCallLeavesX86Off) {
  Bytes data = test::CodeData(5000);
  // An E8 at 100 whose operand points exactly at the entry's end cannot be represented.
  data[100] = 0xE8;
  const uint32_t operand = uint32_t(data.size() - 100);
  for (int k = 0; k < 4; ++k) data[101 + size_t(k)] = uint8_t(operand >> (8 * k));
  HuffmanLzOptions options;
  options.filter.x86 = true;
  HuffmanLzEncoder encoder(options);
  ExpectRoundTrip(encoder, {{data, 4, 0, 1}}, "unrepresentable");
  EXPECT_EQ(encoder.LastEntryStats().filterWord, 0);
}

TEST(LzRoundTripTest, ModelledBlocksCarrySampledData) {
  for (uint8_t method = 1; method <= 4; ++method) {
    HuffmanLzEncoder encoder;
    ExpectRoundTrip(encoder, {{test::AudioData(200000), method, 2}}, "audio");
    EXPECT_GT(encoder.LastEntryStats().modelledBlocks, 0u) << int(method);
  }
}

// Copies of earlier text that run from LZ-coded data into a 16 KiB segment of samples (which goes into
// a modelled block) and out of one into the next: the matches must be cut at the modelled segment's
// edges, and the bytes after it that the cut match covered must still be sent.
TEST(LzRoundTripTest, MatchesCutAtModelledSegments) {
  constexpr size_t kSegment = 16384;
  const Bytes text = test::TextData(40000);
  const auto copy = [&](size_t from, size_t size) { return Bytes(text.begin() + long(from), text.begin() + long(from + size)); };
  const Bytes data = test::Concat({text, test::AudioData(3 * kSegment - text.size()), copy(0, kSegment + 100),
                                   test::AudioData(kSegment - 200, 6), copy(20000, kSegment + 100),
                                   test::AudioData(40000, 7), copy(9000, 20000)});
  for (uint8_t method = 1; method <= 4; ++method) {
    HuffmanLzEncoder encoder;
    ExpectRoundTrip(encoder, {{data, method, 2}}, "copies around samples, method " + std::to_string(method));
    EXPECT_GT(encoder.LastEntryStats().modelledBlocks, 0u) << int(method);
  }
}

// Through the archive writer: one encoder for methods 1 to 4 in a solid archive; every entry's packed
// data, taken back out of the file with its header fields, decodes to the original.
TEST(LzRoundTripTest, ThroughTheArchiveWriter) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(::testing::TempDir()) / "kvr_lz_writer.kvr";
  const std::vector<Bytes> contents = {test::TextData(20000), test::CodeData(30000), test::AudioData(25000),
                                       test::TextData(40000, 8)};
  HuffmanLzOptions options;
  options.filter.automatic = true;
  auto encoder = CreateHuffmanLzEncoder(options);
  {
    ArchiveWriter writer;
    WriterOptions writerOptions;
    writerOptions.solid = true;
    ASSERT_EQ(writer.Create(path.string(), writerOptions), ERR_NONE);
    RegisterHuffmanLzEncoder(writer, *encoder);
    for (size_t i = 0; i < contents.size(); ++i) {
      EntryWriteOptions entry;
      entry.method = uint8_t(1 + i % 4);
      entry.dictionaryCode = 1;
      entry.filterHeader = i % 2;
      ASSERT_EQ(writer.AddData(contents[i], "f" + std::to_string(i), EntryMetadata{}, entry), ERR_NONE);
    }
    ASSERT_EQ(writer.Finish(), ERR_NONE);
  }
  test::TestLzDecoder decoder;
  size_t index = 0;
  for (const test::FoundBlock& block : test::Walk(test::ReadAll(path.string()))) {
    if (block.Type() != 'D') continue;
    ASSERT_LT(index, contents.size());
    const uint8_t filterHeader = block.header[7];
    EXPECT_EQ(block.header[12], 1 + index % 4);
    EXPECT_EQ(filterHeader, index % 2);
    const bool solid = (block.Flags() & 0x0004) != 0;
    EXPECT_EQ(solid, index > 0);
    std::vector<uint8_t> out;
    ASSERT_TRUE(decoder.DecodeEntry(block.data, test::Get32(block.header, 29), filterHeader, solid,
                                    (block.Flags() >> 8) & 15, out))
        << index << ": " << decoder.Error();
    EXPECT_TRUE(out == contents[index]) << index;
    ++index;
  }
  EXPECT_EQ(index, contents.size());
  fs::remove(path);
}

TEST(LzRoundTripTest, RejectsOtherMethodsAndDictionaryCodes) {
  HuffmanLzEncoder encoder;
  std::vector<uint8_t> packed;
  EXPECT_EQ(encoder.Encode({5, 0, 0, false}, Bytes{1}, packed), ERR_UNKNOWN_METHOD);
  EXPECT_EQ(encoder.Encode({0, 0, 0, false}, Bytes{1}, packed), ERR_UNKNOWN_METHOD);
  EXPECT_EQ(encoder.Encode({4, 16, 0, false}, Bytes{1}, packed), ERR_BAD_PARAMETER);
}

}  // namespace
}  // namespace kvr
