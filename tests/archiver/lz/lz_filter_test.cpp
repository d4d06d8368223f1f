// Forward filters against hand-computed values: x86 operands and the blocks the scan visits, the
// delta filter's residuals around its first decisions, the image filter's switch of predictor, the
// output blocks an entry is cut into, start offsets, the x86 filter read in pieces, and the text and
// automatic filter choices.
#include <gtest/gtest.h>

#include <numeric>

#include "archiver/byte_streams.h"
#include "archiver/lz/delta_encoder.h"
#include "archiver/lz/entry_filters.h"
#include "archiver/lz/filter_choice.h"
#include "archiver/lz/image_encoder.h"
#include "archiver/lz/x86_encoder.h"
#include "archiver/lz/x86_stream.h"

namespace kvr::lzenc {
namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& data, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) data[at + size_t(k)] = uint8_t(value >> (8 * k));
}

uint32_t Get32(const Bytes& data, size_t at) {
  return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
         uint32_t(data[at + 3]) << 24;
}

TEST(X86FilterTest, OperandsMapBackThroughTheDecoderRule) {
  const struct {
    const char* name;
    uint32_t value;
    uint32_t position;
    uint32_t bound;
    std::optional<uint32_t> want;
  } rows[] = {
      {"forward call becomes absolute", 0x100, 10, 1000, 0x10A},
      {"backward call within the entry", uint32_t(-5), 10, 1000, 5},
      {"call to the entry's start stays (0 is never translated)", uint32_t(-10), 10, 1000, uint32_t(-10)},
      {"target past the end wraps negative", 995, 10, 1000, uint32_t(-5)},
      {"far target stays", 5000, 10, 1000, 5000},
      {"special value 0x7FFFFFFF stays", 0x7FFFFFFF, 10, 1000, 0x7FFFFFFF},
      {"call to exactly the end cannot be represented", 990, 10, 1000, std::nullopt},
      {"at position 0 the end is reachable", 1000, 0, 1000, 1000},
  };
  for (const auto& row : rows) {
    const std::optional<uint32_t> got = X86Encode(row.value, row.position, row.bound);
    EXPECT_EQ(got, row.want) << row.name;
    if (got) {
      EXPECT_EQ(X86Decode(*got, row.position, row.bound), row.value) << row.name;
    }
  }
  // Everything but the one value round-trips.
  for (uint32_t position : {1u, 77u, 999u}) {
    for (int64_t v = -1100; v <= 1100; ++v) {
      const uint32_t value = uint32_t(v);
      const std::optional<uint32_t> stored = X86Encode(value, position, 1000);
      ASSERT_EQ(stored.has_value(), value != 1000 - position) << position << " " << v;
      if (stored) {
        ASSERT_EQ(X86Decode(*stored, position, 1000), value);
      }
    }
  }
}

TEST(X86FilterTest, ScansLikeTheDecoder) {
  Bytes block(300, 0x90);
  block[300 - 8] = 0xE8;  // scanned: its operand ends the block
  Put32(block, 300 - 7, 0x50);
  block[100] = 0xE8;  // its operand holds an E8 at 102, which is skipped, not read as an opcode
  Put32(block, 101, 0xE807);
  X86Encoder encoder(100000);
  Bytes data = block;
  ASSERT_TRUE(encoder.Apply(data));
  EXPECT_EQ(Get32(data, 101), 0xE807u + 100);
  EXPECT_EQ(Get32(data, 105), 0x90909090u);
  EXPECT_EQ(Get32(data, 300 - 7), 0x50u + 292);
  // The next block continues the positions; one byte later the E8 is in the unscanned tail.
  Bytes second = block;
  second[300 - 8] = 0x90;
  second[300 - 7] = 0xE8;
  Bytes copy = second;
  ASSERT_TRUE(encoder.Apply(copy));
  EXPECT_EQ(Get32(copy, 101), 0xE807u + 400);
  EXPECT_TRUE(std::equal(copy.begin() + 200, copy.end(), second.begin() + 200));
  // A block under 256 bytes is left alone.
  Bytes small(255, 0);
  small[0] = 0xE8;
  Bytes smallCopy = small;
  ASSERT_TRUE(encoder.Apply(smallCopy));
  EXPECT_EQ(smallCopy, small);
}

TEST(X86FilterTest, UnrepresentableEntryIsLeftUnfiltered) {
  Bytes data(4096, 0);
  data[100] = 0xE8;
  Put32(data, 101, 0x1234);
  data[2000] = 0xE8;
  Put32(data, 2001, 4096 - 2000);  // a call to the entry's end
  Bytes copy = data;
  LzFilterChoice choice;
  choice.x86 = true;
  const EntryFilters filters = ApplyEntryFilters(choice, copy, 32768, 32768);
  EXPECT_EQ(filters.word, 0);
  EXPECT_EQ(copy, data);
}

// Read in pieces through a small buffer, the x86 filter must give exactly what filtering whole output
// blocks gives: calls packed densely so that operands straddle every piece and block edge, blocks under
// 256 bytes, and a call to the entry's end that leaves the filter off.
TEST(X86FilterTest, PiecewiseReadingMatchesWholeBlocks) {
  Bytes data(300000);
  uint32_t seed = 3;
  for (size_t at = 0; at < data.size(); ++at) {
    seed = seed * 1103515245u + 12345u;
    data[at] = uint8_t(seed >> 16);
    // Mostly calls back a little way, which the filter changes (a call forward could hit the end of
    // one of the cut entries below); a few stray E8 bytes between them.
    if ((seed >> 24) % 4 == 0 && at + 5 <= data.size()) {
      data[at] = 0xE8;
      Put32(data, at + 1, uint32_t(-int32_t(1 + (seed >> 8) % 2048)));
      at += (seed >> 28) % 2 == 0 ? 4 : 1;
    }
  }
  const struct {
    const char* name;
    size_t size;
    uint64_t firstBlock;
    uint64_t window;
    size_t piece;
  } rows[] = {
      {"window-sized blocks, odd pieces", 300000, 65536, 65536, 999},
      {"solid start with a 100-byte first block", 200000, 100, 32768, 4097},
      {"pieces of one byte", 40000, 32768, 32768, 1},
      {"pieces larger than the buffer", 300000, 70000, 131072, 100000},
      {"short last block", 65536 + 200, 65536, 65536, 333},
  };
  for (const auto& row : rows) {
    Bytes want(data.begin(), data.begin() + long(row.size));
    LzFilterChoice choice;
    choice.x86 = true;
    ASSERT_EQ(ApplyEntryFilters(choice, want, row.firstBlock, row.window).word, filter_flag::kX86) << row.name;
    const std::span<const uint8_t> input(data.data(), row.size);
    SpanSource source(input);
    X86Stream check(source, row.size, row.firstBlock, row.window, false);
    EXPECT_TRUE(check.ReadToEnd()) << row.name;
    ASSERT_TRUE(source.Rewind());
    X86Stream stream(source, row.size, row.firstBlock, row.window, true);
    Bytes got(row.size);
    for (size_t at = 0; at < row.size; at += row.piece) {
      const size_t count = std::min(row.piece, row.size - at);
      ASSERT_TRUE(stream.Read(std::span(got).subspan(at, count))) << row.name << " at " << at;
    }
    EXPECT_EQ(got, want) << row.name;
    uint8_t extra = 0;
    EXPECT_FALSE(stream.Read({&extra, 1})) << row.name;
  }
  // A call to exactly the entry's end, deep in the entry: the check fails there.
  Bytes bad(100000, 0x90);
  bad[70000] = 0xE8;
  Put32(bad, 70001, uint32_t(bad.size() - 70000));
  SpanSource source(bad);
  X86Stream check(source, bad.size(), 65536, 65536, false);
  EXPECT_FALSE(check.ReadToEnd());
  EXPECT_FALSE(check.Fits());
}

TEST(DeltaFilterTest, ResidualsAroundTheFirstDecision) {
  // A ramp: the first 256 values pass unchanged under predictor 0; the decision at the 256th picks
  // the previous byte (one distinct residual), after which every residual is p1 - v = 0xFF.
  Bytes ramp(300);
  std::iota(ramp.begin(), ramp.end(), uint8_t(0));
  DeltaEncoder encoder;
  encoder.Start(DeltaType::Bytes, 1, 0);
  Bytes data = ramp;
  encoder.Apply(data);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 256, ramp.begin()));
  EXPECT_TRUE(std::all_of(data.begin() + 256, data.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST(DeltaFilterTest, BlockShapes) {
  const struct {
    const char* name;
    DeltaType type;
    unsigned channels;
    unsigned predictor;
    Bytes input;
    Bytes want;
  } rows[] = {
      // Predictor 1 per channel: residual = previous byte of the channel - value.
      {"4 channels leave a 2-byte tail",
       DeltaType::Bytes,
       4,
       1,
       {1, 2, 3, 4, 2, 4, 6, 8, 9, 9},
       {0xFF, 0xFE, 0xFD, 0xFC, 0xFF, 0xFE, 0xFD, 0xFC, 9, 9}},
      {"one channel, predictor 0", DeltaType::Bytes, 1, 0, {10, 20}, {10, 20}},
      // Words under predictor 0: q1 - v; the odd last byte stays.
      {"16-bit block of 7 bytes",
       DeltaType::Words,
       1,
       0,
       {1, 0, 3, 0, 0, 1, 0x77},
       {0xFF, 0xFF, 0xFE, 0xFF, 0x03, 0xFF, 0x77}},
      // p3 is 0 until three values have passed.
      {"eight predictors, p3", DeltaType::EightPredictors, 1, 3, {5, 6, 7, 8}, {0xFB, 0xFA, 0xF9, 0xFD}},
  };
  for (const auto& row : rows) {
    DeltaEncoder encoder;
    encoder.Start(row.type, row.channels, row.predictor);
    Bytes data = row.input;
    encoder.Apply(data);
    EXPECT_EQ(data, row.want) << row.name;
  }
}

TEST(ImageFilterTest, SwitchesPredictorAfterTheFirstPeriod) {
  // Constant bytes: under predictor 0 every byte costs 7 while the others cost 0; the first decision
  // comes after period + 1 = 5 filtered bytes (3..7) and picks "up" (the first strictly smaller sum).
  const Bytes source(12, 7);
  Bytes target(12);
  ImageEncoder encoder;
  encoder.Start(2, 4, 16, true);
  encoder.Apply(source.data(), target.data(), source.size());
  EXPECT_EQ(target, Bytes({7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0}));
}

TEST(ImageFilterTest, NeighboursComeFromTheOriginalPixels) {
  // One pixel per row, each row one more than the last. Period 0 decides after every byte: byte 3
  // goes out raw and makes "up" the predictor, so every later byte is its row-above difference, 1 -
  // taken from the original bytes (the residual above byte 7 would be 1, not 21).
  const Bytes source = {10, 20, 30, 11, 21, 31, 12, 22, 32};
  Bytes target(source.size());
  ImageEncoder encoder;
  encoder.Start(1, 0, 0, false);
  encoder.Apply(source.data(), target.data(), source.size());
  EXPECT_EQ(target, Bytes({10, 20, 30, 11, 1, 1, 1, 1, 1}));
  // Blocks of up to 3 bytes are copied.
  Bytes small(3);
  encoder.Apply(source.data(), small.data(), 3);
  EXPECT_EQ(small, Bytes({10, 20, 30}));
}

TEST(EntryFiltersTest, OutputBlocks) {
  const struct {
    const char* name;
    uint64_t size, first, window;
    std::vector<uint64_t> want;
  } rows[] = {
      {"70000 bytes in a 32 KiB window", 70000, 32768, 32768, {32768, 32768, 4464}},
      {"solid entry from window position 30000", 5000, 2768, 32768, {2768, 2232}},
      {"entry inside the first block", 100, 2768, 32768, {100}},
      {"empty entry", 0, 32768, 32768, {}},
  };
  for (const auto& row : rows) {
    std::vector<uint64_t> got;
    ForEachOutputBlock(row.size, row.first, row.window,
                       [&](uint64_t, uint64_t length) { got.push_back(length); });
    EXPECT_EQ(got, row.want) << row.name;
  }
}

TEST(EntryFiltersTest, StartOffsetSplitsTheBlockThatHoldsIt) {
  // 32 KiB window, delta type 0 with 3 channels from byte 40000: bytes before it stay, the tail of
  // the second block is filtered as a block of its own (channel phase from 40000), and the third
  // block starts its phase again.
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + i / 3);
  std::vector<uint8_t> filtered = data;
  LzFilterChoice choice;
  choice.delta = LzDeltaFilter{0, 3, 40000};
  const EntryFilters filters = ApplyEntryFilters(choice, filtered, 32768, 32768);
  EXPECT_EQ(filters.word, filter_flag::kDelta);

  std::vector<uint8_t> want = data;
  DeltaEncoder reference;
  reference.Start(DeltaType::Bytes, 3, 0);
  reference.Apply(std::span<uint8_t>(want).subspan(40000, 65536 - 40000));
  reference.Apply(std::span<uint8_t>(want).subspan(65536));
  EXPECT_TRUE(std::equal(filtered.begin(), filtered.begin() + 40000, data.begin()));
  EXPECT_EQ(filtered, want);
}

TEST(EntryFiltersTest, FilterHeaderBytes) {
  EntryFilters filters;
  filters.word = filter_flag::kX86 | filter_flag::kImage;
  filters.image = LzImageFilter{0x0102, 54, 1000, 3000, true};
  BitWriter out;
  WriteFilterHeader(out, filters);
  // Read back as the decoder reads bytes: 8 bits at a time from the top of each little-endian word.
  const std::vector<uint8_t> packed = out.Finish();
  std::vector<uint8_t> bytes;
  for (size_t w = 0; w < packed.size(); w += 4)
    for (int k = 3; k >= 0; --k) bytes.push_back(packed[w + size_t(k)]);
  const std::vector<uint8_t> want = {0x0A, 0,    54, 0, 0,    0,    0x02, 0x01, 0, 0,
                                     0xE8, 0x03, 0,  0, 0xB8, 0x0B, 0,    0,    1};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(want.size())), want);
}

TEST(FilterChoiceTest, TextForms) {
  const struct {
    const char* text;
    bool valid;
    const char* formatted;
  } rows[] = {
      {"none", true, "none"},
      {"auto", true, "auto"},
      {"x86", true, "x86"},
      {"delta:0,4", true, "delta:0,4,0"},
      {"delta:1,1,1001", true, "delta:1,1,1001"},
      {"image:211,54", true, "image:211,54"},
      {"x86+delta:2,1,5", true, "x86+delta:2,1,5"},
      {"delta:3,1", false, ""},
      {"delta:0,5", false, ""},
      {"delta:0,0", false, ""},
      {"delta:1", false, ""},
      {"delta:0,1,2147483648", false, ""},
      {"image:0", false, ""},
      {"image:1431655766", false, ""},
      {"delta:0,1+image:5", false, ""},
      {"x86+", false, ""},
      {"", false, ""},
      {"unknown", false, ""},
      {"delta:0,1,-1", false, ""},
  };
  for (const auto& row : rows) {
    std::string error;
    const std::optional<LzFilterChoice> choice = ParseLzFilterChoice(row.text, &error);
    ASSERT_EQ(choice.has_value(), row.valid) << row.text;
    if (choice) {
      EXPECT_EQ(FormatLzFilterChoice(*choice), row.formatted) << row.text;
    } else {
      EXPECT_FALSE(error.empty()) << row.text;
    }
  }
}

Bytes Header(std::initializer_list<std::pair<size_t, std::vector<uint8_t>>> fields, size_t size) {
  Bytes data(size, 0);
  for (const auto& [at, bytes] : fields) std::copy(bytes.begin(), bytes.end(), data.begin() + long(at));
  return data;
}

TEST(FilterChoiceTest, AutomaticChoiceByHeader) {
  const Bytes elf = Header({{0, {0x7F, 'E', 'L', 'F', 2, 1}}, {18, {62, 0}}}, 256);
  const Bytes elfArm = Header({{0, {0x7F, 'E', 'L', 'F', 2, 1}}, {18, {183, 0}}}, 256);
  const Bytes pe =
      Header({{0, {'M', 'Z'}}, {0x3C, {0x80, 0, 0, 0}}, {0x80, {'P', 'E', 0, 0, 0x4C, 0x01}}}, 512);
  const Bytes peBadOffset = Header({{0, {'M', 'Z'}}, {0x3C, {0xFF, 0xFF, 0xFF, 0x7F}}}, 512);
  // RIFF/WAVE: "fmt " chunk of 16 bytes (PCM, stereo, 16-bit), then "data" at offset 36.
  const Bytes wave16 = Header({{0, {'R', 'I', 'F', 'F'}},
                               {8, {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0}},
                               {34, {16, 0, 'd', 'a', 't', 'a'}}},
                              100);
  const Bytes wave8 = Header({{0, {'R', 'I', 'F', 'F'}},
                              {8, {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0}},
                              {34, {8, 0, 'd', 'a', 't', 'a'}}},
                             100);
  const Bytes bitmap =
      Header({{0, {'B', 'M'}}, {10, {54, 0, 0, 0}}, {18, {4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0}}}, 200);
  const Bytes paddedBitmap =
      Header({{0, {'B', 'M'}}, {10, {54, 0, 0, 0}}, {18, {5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0}}}, 200);
  const struct {
    const char* name;
    const Bytes& data;
    const char* want;
  } rows[] = {
      {"x86-64 ELF", elf, "x86"},
      {"ARM ELF", elfArm, "none"},
      {"i386 PE", pe, "x86"},
      {"PE header out of range", peBadOffset, "none"},
      {"16-bit WAVE", wave16, "delta:1,1,44"},
      {"8-bit stereo WAVE", wave8, "delta:0,2,44"},
      {"24-bit BMP", bitmap, "image:4,54"},
      {"BMP with padded rows", paddedBitmap, "none"},
      {"text", Bytes(100, 'a'), "none"},
      {"empty", Bytes(), "none"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FormatLzFilterChoice(ChooseLzFilter(row.data)), row.want) << row.name;
}

}  // namespace
}  // namespace kvr::lzenc
