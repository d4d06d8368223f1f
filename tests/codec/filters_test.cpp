// The post-filters: delta variants and their decisions, the image filter, the x86 call filter, and
// where the filter header makes them start.
#include <gtest/gtest.h>

#include "codec/delta_filter.h"
#include "codec/filter_header.h"
#include "codec/image_filter.h"
#include "codec/output_path.h"
#include "codec/post_filters.h"
#include "codec/x86_filter.h"
#include "codec_test_support.h"
#include "format/little_endian.h"

namespace kvr {
namespace {

using Bytes = std::vector<uint8_t>;

// Wraps a DeltaFilterSet whose Allocate must succeed before Start; Run filters a copy of the block
// in place and returns it, so one fixture can feed several blocks through the same set and show
// the state carried between them.
struct DeltaFixture {
  DeltaFixture() { EXPECT_TRUE(set.Allocate()); }
  Bytes Run(Bytes block) {
    set.Apply(block.data(), block.size());
    return block;
  }
  DeltaFilterSet set;
};

TEST(DeltaFilterTest, UndoesEachVariant) {
  struct Case {
    const char* name;
    uint32_t type, channels, predictor;
    Bytes in, want;
  } cases[] = {
      {"bytes, predictor 0 passes them", 0, 1, 0, {10, 20}, {10, 20}},
      {"bytes, predictor 1 subtracts from the previous output", 0, 1, 1, {236, 5}, {20, 15}},
      {"4 channels: bytes 8 and 9 make no whole round and stay", 0, 4, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {255, 255, 255, 255, 254, 254, 254, 254, 1, 1}},
      {"5 channels is no variant", 0, 5, 1, {1, 2, 3}, {1, 2, 3}},
      {"initial predictor above 4 predicts nothing", 0, 1, 6, {7, 8}, {7, 8}},
      {"8 predictors, predictor 8 reaches 8 values back", 2, 0, 8, Bytes(9, 1),
       {255, 255, 255, 255, 255, 255, 255, 255, 254}},
      {"16-bit: three values, the odd last byte stays", 1, 0, 0, {1, 0, 1, 0, 1, 0, 9},
       {0xFF, 0xFF, 0xFE, 0xFF, 0xFD, 0xFF, 9}},
      {"16-bit predictor above 2 predicts nothing", 1, 0, 3, {1, 2}, {1, 2}},
      {"unknown type", 3, 1, 1, {1, 2}, {1, 2}},
  };
  // Each output is the predicted value minus the input byte. With predictor 1, 236 gives 0 - 236 =
  // 20 and 5 gives 20 - 5 = 15. With 4 channels, ten 1s give 255 per channel in the first round
  // and 254 in the second; bytes 8 and 9 make no whole round and are left as 1.
  for (const Case& c : cases) {
    DeltaFixture f;
    f.set.Start(c.predictor, c.type, c.channels);
    EXPECT_EQ(f.Run(c.in), c.want) << c.name;
  }
}

TEST(DeltaFilterTest, ChannelPhaseRestartsWithEveryBlock) {
  DeltaFixture f;
  f.set.Start(1, 0, 4);
  // The second block's first byte goes to channel 0 again, while each channel's last value (254)
  // carries over, so all four give 254 - 1 = 253.
  f.Run(Bytes(10, 1));                               // channels at 254; bytes 8, 9 untouched
  EXPECT_EQ(f.Run(Bytes(4, 1)), Bytes(4, 253));  // byte 0 is channel 0 again
}

TEST(DeltaFilterTest, DecisionsComeAtGrowingPeriodsWhileTheChoiceHolds) {
  struct Case {
    size_t values;
    uint32_t wantMask;
  } cases[] = {{255, 255}, {256, 511}, {511, 511}, {512, 1023}, {1024, 2047}, {2048, 4095}, {4096, 4095}, {8192, 4095}};
  // The mask plus one is the number of values between decisions. It starts at 255, then roughly
  // doubles at each decision that keeps the predictor: 511 after 256 values, 1023 after 512, and
  // so on up to 4095, where it stops growing.
  for (const Case& c : cases) {
    DeltaFixture f;
    f.set.Start(0, 0, 1);
    f.Run(Bytes(c.values, 0));  // constant data: predictor 0 keeps winning
    EXPECT_EQ(f.set.Channel(0).predictor, 0u) << c.values;
    EXPECT_EQ(f.set.Channel(0).periodMask, c.wantMask) << c.values;
  }
}

// A ramp has a constant difference, so predictor 1 leaves a single distinct residual and wins the
// decision on the 256th value. After that, 5 is subtracted from the last output, 255, which gives
// 250.
TEST(DeltaFilterTest, SwitchesToThePredictorWithFewestDistinctResiduals) {
  DeltaFixture f;
  f.set.Start(0, 0, 1);
  Bytes ramp(256);
  for (size_t i = 0; i < 256; ++i) ramp[i] = uint8_t(i);
  EXPECT_EQ(f.Run(ramp), ramp);  // predictor 0 until the decision on the 256th value
  EXPECT_EQ(f.set.Channel(0).predictor, 1u);
  EXPECT_EQ(f.set.Channel(0).periodMask, 511u);
  EXPECT_EQ(f.Run({5}), Bytes{250});  // 255 - 5
}

TEST(ImageFilterTest, ShortBlocksAreCopiedAndChangeNothing) {
  ImageFilter image;
  // Three bytes are no more than the raw first pixel, so no residual is counted toward the period
  // of 1 and no decision is taken.
  image.Start(10, 1, 1, 1);
  const Bytes in = {1, 2, 3};
  Bytes out(3);
  image.Apply(in.data(), out.data(), 3);
  EXPECT_EQ(out, in);
  EXPECT_EQ(image.Period(), 1u);
}

TEST(ImageFilterTest, PeriodGrowsWhileThePredictorHolds) {
  struct Case {
    const char* name;
    uint32_t grow;
    uint8_t value;  // every residual
    size_t filtered;
    uint32_t wantPredictor, wantPeriod;
  } cases[] = {
      {"before the first decision", 1, 0, 1000, 0, 1000},
      {"first decision after period + 1 bytes", 1, 0, 1001, 0, 2000},
      {"second", 1, 0, 3001, 0, 3000},
      {"third, capped", 1, 0, 6001, 0, 3000},
      {"no growth", 0, 0, 3001, 0, 1000},
      {"a change of predictor resets the period", 1, 50, 1001, 1, 1000},
  };
  for (const Case& c : cases) {
    ImageFilter image;
    image.Start(10, 1000, 3000, c.grow);
    // The 3 extra bytes are the first pixel, which passes raw, so filtered counts only the
    // residuals toward the period. With period 1000 and cap 3000, the decision after 1001
    // residuals grows the period to 2000, and the next one, 2000 bytes later, caps it at 3000. A
    // residual of 50 makes predictor 1 win, and that change resets the period to 1000.
    const Bytes in(c.filtered + 3, c.value);
    Bytes out(in.size());
    image.Apply(in.data(), out.data(), in.size());
    EXPECT_EQ(image.Predictor(), c.wantPredictor) << c.name;
    EXPECT_EQ(image.Period(), c.wantPeriod) << c.name;
  }
}

// "Up" falls back to "left" while there is no row above within the block; a width of 0 never has one.
TEST(ImageFilterTest, UpFallsBackToLeftInTheBlocksFirstRow) {
  struct Case {
    uint32_t width;
    size_t firstWithRowAbove;
  } cases[] = {{100, 300}, {0, SIZE_MAX}};
  // Width 100 at 3 bytes per pixel puts the first row above at byte 300. With width 0 no row ever
  // lies above.
  for (const Case& c : cases) {
    ImageFilter image;
    image.Start(c.width, 1000, 1000, 0);
    Bytes warmUp(1004, 50), sink(1004);
    image.Apply(warmUp.data(), sink.data(), warmUp.size());  // constant data: "up" wins
    ASSERT_EQ(image.Predictor(), 1u);
    // A new block: first pixel raw, then 297 residuals of 0 (left repeats it), then 1.
    Bytes in(306, 0);
    in[0] = 10, in[1] = 20, in[2] = 30;
    for (size_t i = 300; i < 306; ++i) in[i] = 1;
    Bytes out(in.size());
    image.Apply(in.data(), out.data(), in.size());
    for (size_t i = 0; i < 300; ++i) ASSERT_EQ(out[i], in[i % 3]) << i;
    const Bytes tail(out.begin() + 300, out.end());
    // With a row above, "up" adds 1 to bytes 0..2 (10, 20, 30) at both 300 and 303. Without one,
    // "left" adds 1 to the previous pixel, so the second pixel gives 12, 22, 32.
    if (c.firstWithRowAbove == 300)
      EXPECT_EQ(tail, (Bytes{11, 21, 31, 11, 21, 31})) << "row 0 plus 1";
    else
      EXPECT_EQ(tail, (Bytes{11, 21, 31, 12, 22, 32})) << "left plus 1";
  }
}

TEST(X86FilterTest, TranslatesCallTargetsBackToRelative) {
  struct Operand {
    size_t offset;  // of the E8 byte
    uint32_t value;
  };
  struct Case {
    const char* name;
    size_t length;
    uint32_t position;  // bytes of the entry before this block
    std::vector<Operand> in, want;
  } cases[] = {
      {"E8 at length - 8 is translated", 256, 0, {{248, 1000}}, {{248, 1000 - 248}}},
      {"E8 at length - 7 is not", 256, 0, {{249, 1000}}, {{249, 1000}}},
      {"block position counts from the entry start", 300, 5000, {{10, 9000}}, {{10, 9000 - 5010}}},
      {"negative target within the data so far", 256, 0, {{200, uint32_t(-100)}}, {{200, 100000 - 100}}},
      {"negative target beyond it", 256, 0, {{200, uint32_t(-300)}}, {{200, uint32_t(-300)}}},
      {"target at the size", 256, 0, {{10, 100000}}, {{10, 100000}}},
      {"0x80000000, 0x7FFFFFFF and 0 stay", 256, 0, {{10, 0x80000000}, {20, 0x7FFFFFFF}, {30, 0}},
       {{10, 0x80000000}, {20, 0x7FFFFFFF}, {30, 0}}},
      {"operand bytes are not scanned", 256, 0, {{10, 0xE8E8E8E8}, {15, 500}}, {{10, 0xE8E8E8E8}, {15, 485}}},
      {"blocks under 256 bytes are left alone", 255, 0, {{10, 500}}, {{10, 500}}},
  };
  // An E8 at offset o in a block starting at entry position p turns absolute value v back into v -
  // (p + o), for example 9000 - 5010. A negative value whose magnitude is within p + o bytes gets
  // the bound added (-100 gives 99900). Values at or above the bound stay unchanged. Scanning
  // resumes after the 4 operand bytes, skips the last 7 bytes of the block, and skips blocks under
  // 256 bytes entirely.
  for (const Case& c : cases) {
    Bytes block(c.length, 0);
    for (const Operand& o : c.in) {
      block[o.offset] = 0xE8;
      StoreLe32(block.data() + o.offset + 1, o.value);
    }
    EntryCounters counters;
    counters.x86Position = c.position;
    counters.x86Bound = 100000;
    UndoX86CallFilter(block.data(), block.size(), 0, counters);
    for (const Operand& o : c.want) EXPECT_EQ(LoadLe32(block.data() + o.offset + 1), o.value) << c.name;
    // The position advances by the whole length even when nothing is translated, including the
    // 255-byte block.
    EXPECT_EQ(counters.x86Position, c.position + c.length) << c.name;
  }
}

TEST(X86FilterTest, BlockHandedOnInTwoPartsComesOutAsAWholeOne) {
  // Every split, with opcodes so dense that some operand always straddles it, and blocks whose
  // second part alone is shorter than 256 bytes or than the tail that is never scanned.
  constexpr size_t kLength = 300;
  Bytes block(kLength);
  // A fixed-seed linear congruential generator, so every run and every split sees the same block.
  uint32_t seed = 5;
  for (uint8_t& b : block) {
    seed = seed * 1103515245u + 12345u;
    b = seed >> 30 == 0 ? 0xE8 : seed >> 31 == 0 ? uint8_t(seed >> 24) : 0;  // many operands below the bound
  }
  // Split 0 hands the whole block to WriteBlock. Otherwise WritePart hands on at most split bytes,
  // and the rest goes to WriteBlock together with the count already handed. The entry size of 1 <<
  // 24 also sets the x86 bound.
  auto write = [&](size_t split, EntryCounters& counters) {
    test::FakeHost host;
    host.BeginEntry({}, 1u << 24);
    host.counters.filterFlags = filter_flag::kX86;
    host.counters.x86Position = 4000;
    PostFilters filters;
    OutputPath path(host, filters);
    Bytes target(kLength);
    const size_t handed = split == 0 ? 0 : path.WritePart(block.data(), target.data(), split);
    EXPECT_LE(handed, split);
    path.WriteBlock(block.data() + handed, target.data(), kLength - handed, handed);
    counters = host.counters;
    return host.output;
  };
  EntryCounters whole;
  const Bytes want = write(0, whole);
  // This guards that the filter changed something, so that equal outputs across splits mean
  // something.
  ASSERT_NE(want, block);
  for (size_t split = 1; split < kLength; ++split) {
    EntryCounters parts;
    ASSERT_EQ(write(split, parts), want) << "split at " << split;
    EXPECT_EQ(parts.crc, whole.crc);
    EXPECT_EQ(parts.x86Position, whole.x86Position);
  }
}

// Runs a filter header through ReadFilterHeader, then hands the blocks to the post-filters.
struct PostFilterFixture {
  // The host member is declared before the input, so it exists when input(host) binds to it.
  // BeginEntry must also come before Allocate and StartEntry, so that the bit reader starts on the
  // header bytes.
  explicit PostFilterFixture(const std::vector<uint8_t>& header) : input(host) {
    host.BeginEntry(header, 0);
    EXPECT_TRUE(input.Allocate());
    EXPECT_TRUE(filters.Allocate());
    input.StartEntry();
    ReadFilterHeader(input, host, filters);
  }
  Bytes Run(const Bytes& block) {
    Bytes out(block.size());
    // The filters keep their offset and predictor state between calls, so successive Run calls act
    // as successive blocks of one entry.
    filters.Run(block.data(), out.data(), block.size(), host.counters.filterFlags);
    return out;
  }
  test::FakeHost host;
  BitInput input;
  PostFilters filters;
};

// Puts each byte as 8 bits, most significant first, through BitWriter, so that ReadBits(8) returns
// the bytes in the order given even though the stream holds them as little-endian words.
std::vector<uint8_t> HeaderBytes(const Bytes& bytes) {
  test::BitWriter w;
  for (uint8_t b : bytes) w.Put(b, 8);
  return w.Finish();
}

// The first two bytes give filter word 0x0004. The 32-bit start offset 5 is stored little-endian.
TEST(PostFiltersTest, StartAtTheOffsetAsABlockOfTheirOwn) {
  // Filter word 0x0004 (delta); type 1 (16-bit), channels 0, start offset 5.
  PostFilterFixture f(HeaderBytes({0x04, 0x00, 1, 0, 5, 0, 0, 0}));
  EXPECT_EQ(f.host.counters.filterFlags, 0x4u);
  // In the second block, bytes 0 and 1 bring the count to 5. The pairs (1,0) then give 0 - 1 =
  // 0xFFFF and 0xFFFF - 1 = 0xFFFE, and the odd final 7 stays.
  EXPECT_EQ(f.Run({1, 1, 1}), (Bytes{1, 1, 1}));  // 3 of 5 bytes passed
  // Bytes 0, 1 complete the offset; the 16-bit pairs start at byte 2.
  EXPECT_EQ(f.Run({1, 1, 1, 0, 1, 0, 7}), (Bytes{1, 1, 0xFF, 0xFF, 0xFE, 0xFF, 7}));
}

TEST(PostFiltersTest, WithBothFiltersTheImageOffsetAppliesAndOnlyDeltaRuns) {
  // Filter word 0x000E: x86, delta (type 1, start 100), image (start 2, width 1, periods 1, 1, grow 0).
  PostFilterFixture f(HeaderBytes({0x0E, 0x00, 1, 0, 100, 0, 0, 0,  //
                                   2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}));
  // The word sets bits 2 (x86), 4 (delta) and 8 (image). Delta's own start of 100 gives way to the
  // image offset of 2, so the pair (1,0) at byte 2 already gives 0xFFFF.
  EXPECT_EQ(f.host.counters.filterFlags, 0xEu);
  EXPECT_EQ(f.filters.state.startOffset, 2u);
  EXPECT_EQ(f.Run({9, 9, 1, 0}), (Bytes{9, 9, 0xFF, 0xFF}));
}

TEST(PostFiltersTest, StartOffsetBeyondTwoGibibytesNeverReachesASmallEntry) {
  // Delta type 1 starting at 0xFFFFFFF0: as an unsigned offset it lies beyond every block here.
  PostFilterFixture f(HeaderBytes({0x04, 0x00, 1, 0, 0xF0, 0xFF, 0xFF, 0xFF}));
  // Read as a signed value the offset would be -16, which precedes every block; 16384 unchanged
  // bytes show it is taken as unsigned.
  const Bytes block(4096, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.Run(block), block);
}

TEST(PostFiltersTest, HeaderStopsAtTheFirstError) {
  test::FakeHost host;
  host.BeginEntry(HeaderBytes({0x04, 0x00, 1, 0, 5, 0, 0, 0}), 0);
  BitInput input(host);
  PostFilters filters;
  ASSERT_TRUE(input.Allocate() && filters.Allocate());
  input.StartEntry();
  // With an error already set, ReadFilterHeader consumes nothing: the flags and active set stay 0,
  // and the first header byte is still next in the stream.
  host.error = ERR_FILE_ACCESS;
  ReadFilterHeader(input, host, filters);
  EXPECT_EQ(host.counters.filterFlags, 0u);
  EXPECT_EQ(filters.state.active, 0u);
  EXPECT_EQ(input.ReadBits(8), 0x04u) << "nothing was read";
}

}  // namespace
}  // namespace kvr
