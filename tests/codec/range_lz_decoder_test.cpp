// The method 7 decoder on streams built step by step: a few with every interval worked out by hand from
// fresh models, the rest with the archiver's step coder (written apart from the decoder), so that each
// step kind, the step state and the context byte are checked against a second reading of the format.
#include "codec/lz/range_lz_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/range_encoder.h"
#include "archiver/lz/range_lz_coder.h"
#include "codec_test_support.h"

namespace kvr {
namespace {

using lzenc::RlzOp;
using test::CrcOf;
using test::FakeHost;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWindow = 1u << 15;

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Decoded {
  Bytes output;
  ErrorCode error;
};

// Decodes entries in one decoder object, as a run does; each entry's unpacked size is its want size.
class DecoderRun {
 public:
  DecoderRun() : decoder_(host_) {}
  Decoded Entry(Bytes packed, uint64_t unpacked, bool solid = false, uint32_t window = kWindow) {
    host_.BeginEntry(std::move(packed), unpacked);
    host_.error = ERR_NONE;
    decoder_.DecodeEntry(DecodeParameters{7, 0, solid ? 4u : 0u, window});
    return {host_.output, host_.error};
  }
  FakeHost& Host() { return host_; }

 private:
  FakeHost host_;
  RangeLzDecoder decoder_;
};

struct Step {
  RlzOp op;
  uint32_t length = 1;
  uint32_t distance = 0;
};

// Codes `steps` with the archiver's coder; `want` is the output they produce (the coder reads context
// bytes from it). `history` is what earlier entries left before it, for solid runs.
class StreamBuilder {
 public:
  Bytes Build(const Bytes& want, const std::vector<Step>& steps, size_t historyBytes = 0, bool resetModels = true) {
    if (resetModels) coder_.ResetModels();
    lzenc::BitWriter out;
    lzenc::RangeEncoder rc(out);
    lzenc::StepContext ctx;
    size_t pos = historyBytes;
    for (const Step& s : steps) {
      const uint32_t n = lzenc::RangeLzCoder::LengthOf(ctx, s.op, s.length);
      coder_.Code(rc, ctx, want.data() + pos, s.op, s.length, s.distance);
      pos += n;
    }
    EXPECT_EQ(pos, want.size());
    rc.Flush();
    return out.Finish();
  }

 private:
  lzenc::RangeLzCoder coder_;
};

std::vector<Step> Literals(size_t n) { return std::vector<Step>(n, Step{RlzOp::kLiteral}); }

// Fresh models, intervals from the format's tables: the match flags start at 8/8, the literal banks
// count 1 (after a literal) and 2 (after anything else) per nibble, the repeat choice 4 per symbol.
TEST(RangeLzDecoderTest, HandWorkedStreamUsesStateContextAndBanks) {
  test::BitWriter bits;
  test::TestRangeEncoder rc(bits);
  rc.Encode(0, 8, 16);   // isMatch[0]: literal
  rc.Encode(4, 1, 16);   // after-literal bank, context 0: high nibble 4
  rc.Encode(1, 1, 16);   //   low nibble 1 -> 'A'
  rc.Encode(0, 8, 16);   // isMatch[1] (position 1): literal
  rc.Encode(4, 1, 16);   // context 'A': 'B'
  rc.Encode(2, 1, 16);
  rc.Encode(8, 8, 16);   // isMatch[2]: not a literal
  rc.Encode(8, 8, 16);   // isRep[0]: a repeat
  rc.Encode(16, 4, 24);  // repIndex[0]: 4, the one-byte repeat from distance 1 -> 'B'
  rc.Encode(0, 8, 16);   // isMatch[3 + 4 * 3]: literal after a one-byte repeat
  rc.Encode(8, 2, 32);   // after-match bank, context 'B' (the byte after the copied one's source)
  rc.Encode(6, 2, 32);   //   -> 'C'
  rc.Finish();
  DecoderRun run;
  const Decoded d = run.Entry(bits.Finish(), 4);
  EXPECT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, BytesOf("ABBC"));
  EXPECT_EQ(run.Host().counters.crc, CrcOf(BytesOf("ABBC")));
}

TEST(RangeLzDecoderTest, EmptyEntryReadsOnlyTheRangeStart) {
  DecoderRun run;
  const Decoded d = run.Entry({1, 2, 3, 4}, 0);
  EXPECT_EQ(d.error, ERR_NONE);
  EXPECT_TRUE(d.output.empty());
  EXPECT_EQ(run.Host().counters.crc, kCrcPreset);
}

// Every step kind, checked by the bytes it must produce.
TEST(RangeLzDecoderTest, EveryStepKindDecodes) {
  Bytes abc = BytesOf("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP");
  struct Case {
    const char* name;
    Bytes want;
    std::vector<Step> steps;
  };
  std::vector<Case> cases;
  {
    // History (10, 20, 30, 40) as distances 11, 21, 31, 41; repeat 2 copies from 31 and moves it
    // to the front, so repeat 0 then copies from 31 again.
    Bytes want = abc;
    std::vector<Step> steps = Literals(want.size());
    for (uint32_t d : {41u, 31u, 21u, 11u}) {
      for (uint32_t i = 0; i < 3; ++i) want.push_back(want[want.size() - d]);
      steps.push_back({RlzOp::kMatch, 3, d});
    }
    for (uint32_t i = 0; i < 4; ++i) want.push_back(want[want.size() - 31]);
    steps.push_back({RlzOp::kRepeat2, 4});
    for (uint32_t i = 0; i < 2; ++i) want.push_back(want[want.size() - 31]);
    steps.push_back({RlzOp::kRepeat0, 2});
    for (uint32_t i = 0; i < 5; ++i) want.push_back(want[want.size() - 41]);
    steps.push_back({RlzOp::kRepeat3, 5});  // (31, 11, 21, 41): index 3 is 41, now (41, 31, 11, 21)
    for (uint32_t i = 0; i < 2; ++i) want.push_back(want[want.size() - 21]);
    steps.push_back({RlzOp::kRepeat3, 2});
    cases.push_back({"repeats move to the front", want, steps});
  }
  {
    Bytes want = abc;
    std::vector<Step> steps = Literals(want.size());
    // Slot 9 (stored 24-31, 3 direct bits) and slot 10 (stored 32-47, low bits only).
    for (uint32_t d : {30u, 45u, 3u, 1u}) {
      for (uint32_t i = 0; i < 6; ++i) want.push_back(want[want.size() - d]);
      steps.push_back({RlzOp::kMatch, 6, d});
    }
    want.push_back(want[want.size() - 1]);
    steps.push_back({RlzOp::kOneByte});
    for (uint32_t i = 0; i < 6; ++i) want.push_back(want[want.size() - 3]);
    steps.push_back({RlzOp::kRepeat1, 6});  // distances (1, 3, 45, 30): index 1 is 3
    cases.push_back({"slot bits below and above 4, one-byte repeat", want, steps});
  }
  {
    Bytes want = abc;
    std::vector<Step> steps = Literals(want.size());
    for (uint32_t length : {256u, 257u, 300u, 16640u, 2u, 5u}) {
      for (uint32_t i = 0; i < length; ++i) want.push_back(want[want.size() - 26]);
      steps.push_back({RlzOp::kMatch, length, 26});
    }
    for (uint32_t i = 0; i < 4; ++i) want.push_back(want[want.size() - 5000]);
    steps.push_back({RlzOp::kMatch, 4, 5000});  // 7 direct bits and the low bits
    cases.push_back({"length rows, the escape, far distances", want, steps});
  }
  {
    Bytes want = abc;
    std::vector<Step> steps = Literals(want.size());
    for (uint32_t i = 0; i < 3; ++i) want.push_back(want[want.size() - 20]);
    steps.push_back({RlzOp::kMatch, 3, 20});
    for (uint32_t i = 0; i < 7; ++i) want.push_back(want[want.size() - 20]);
    steps.push_back({RlzOp::kRepeat0, 7});
    want.push_back('!');
    steps.push_back({RlzOp::kLiteral});
    for (uint32_t i = 0; i < 7; ++i) want.push_back(want[want.size() - 20]);
    steps.push_back({RlzOp::kReplay});
    for (uint32_t i = 0; i < 7; ++i) want.push_back(want[want.size() - 20]);
    steps.push_back({RlzOp::kReplay});
    cases.push_back({"replay of the last repeat match", want, steps});
  }
  for (Case& c : cases) {
    StreamBuilder builder;
    DecoderRun run;
    const Bytes packed = builder.Build(c.want, c.steps);
    const Decoded d = run.Entry(packed, c.want.size());
    EXPECT_EQ(d.error, ERR_NONE) << c.name;
    EXPECT_EQ(d.output, c.want) << c.name;
  }
}

// A solid entry keeps the models and the window but restarts the step state: its first literal uses
// context 0 and the after-literal bank, and a one-byte repeat reaches the previous entry's last byte.
TEST(RangeLzDecoderTest, SolidEntryKeepsModelsAndWindow) {
  const Bytes first = BytesOf("solid entries share one window");
  Bytes all = first;
  for (uint32_t i = 0; i < 2; ++i) all.push_back(all[all.size() - 1]);  // two one-byte repeats
  all.push_back('!');
  for (uint32_t i = 0; i < 6; ++i) all.push_back(all[all.size() - 25]);
  const std::vector<Step> second = {{RlzOp::kOneByte}, {RlzOp::kOneByte}, {RlzOp::kLiteral}, {RlzOp::kMatch, 6, 25}};
  StreamBuilder builder;
  const Bytes packed1 = builder.Build(first, Literals(first.size()));
  const Bytes packed2 = builder.Build(all, second, first.size(), /*resetModels=*/false);
  DecoderRun run;
  EXPECT_EQ(run.Entry(packed1, first.size()).output, first);
  const Decoded d = run.Entry(packed2, all.size() - first.size(), /*solid=*/true);
  EXPECT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, Bytes(all.begin() + long(first.size()), all.end()));
  // The same stream read as a non-solid entry: the first one-byte repeat has nothing to copy.
  EXPECT_EQ(run.Entry(packed2, all.size() - first.size()).error, ERR_BAD_DATA);
}

// Steps that a damaged stream can ask for and the decoder must refuse rather than copy unwritten
// window bytes or loop without progress.
TEST(RangeLzDecoderTest, RefusesStepsOutsideTheDecodedData) {
  const Bytes abc = BytesOf("abcdefgh");
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Bytes want;  // what the coder reads contexts from; long enough for every step
  } cases[] = {
      {"replay before any repeat match", {{RlzOp::kLiteral}, {RlzOp::kReplay}}, BytesOf("ab")},
      {"one-byte repeat at the first byte", {{RlzOp::kOneByte}}, BytesOf("a")},
      {"match beyond the decoded bytes", {{RlzOp::kLiteral}, {RlzOp::kLiteral}, {RlzOp::kMatch, 3, 3}},
       BytesOf("ab\0ab")},
      {"repeat 0 at the first byte (distance 1)", {{RlzOp::kRepeat0, 2}}, BytesOf("\0\0\0")},
  };
  for (const Case& c : cases) {
    lzenc::RangeLzCoder coder;
    lzenc::BitWriter out;
    lzenc::RangeEncoder rc(out);
    lzenc::StepContext ctx;
    Bytes padded(64, 0);
    std::copy(c.want.begin(), c.want.end(), padded.begin() + 32);
    size_t pos = 32;
    for (const Step& s : c.steps) {
      const uint32_t n = lzenc::RangeLzCoder::LengthOf(ctx, s.op, s.length);
      coder.Code(rc, ctx, padded.data() + pos, s.op, s.length, s.distance);
      pos += n == 0 ? 1 : n;
    }
    for (int i = 0; i < 8; ++i) coder.Code(rc, ctx, abc.data() + i, RlzOp::kLiteral);
    rc.Flush();
    DecoderRun run;
    EXPECT_EQ(run.Entry(out.Finish(), 100).error, ERR_BAD_DATA) << c.name;
  }
}

// A distance equal to the window reaches the oldest byte still held; one more reaches past it.
TEST(RangeLzDecoderTest, DistancesUpToTheWindowSize) {
  for (uint32_t extra : {0u, 1u}) {
    Bytes want(kWindow + 1, 0);
    for (size_t i = 0; i < want.size(); ++i) want[i] = uint8_t(i * 7 + i / 251);
    std::vector<Step> steps = Literals(want.size());
    for (uint32_t i = 0; i < 10; ++i) want.push_back(want[want.size() - kWindow - extra]);
    steps.push_back({RlzOp::kMatch, 10, kWindow + extra});
    StreamBuilder builder;
    DecoderRun run;
    const Decoded d = run.Entry(builder.Build(want, steps), want.size());
    if (extra == 0) {
      EXPECT_EQ(d.error, ERR_NONE);
      EXPECT_EQ(d.output, want);
    } else {
      EXPECT_EQ(d.error, ERR_BAD_DATA);
    }
  }
}

// Every prefix fails; a damaged byte anywhere, or noise, ends the entry without hanging or reading
// outside the window (damage in the stream's last bytes may decode the same).
TEST(RangeLzDecoderTest, DamagedStreamsEndCleanly) {
  Bytes want;
  for (int i = 0; i < 3000; ++i) want.push_back(uint8_t("kvr range coded"[i % 15] + (i / 200)));
  std::vector<Step> steps = Literals(40);
  while (steps.size() < 40 + (want.size() - 40) / 15) steps.push_back({RlzOp::kMatch, 15, 15});
  want.resize(40 + (steps.size() - 40) * 15);
  for (size_t i = 40; i < want.size(); ++i) want[i] = want[i - 15];
  StreamBuilder builder;
  const Bytes packed = builder.Build(want, steps);
  DecoderRun run;
  ASSERT_EQ(run.Entry(packed, want.size()).output, want);
  for (size_t cut = 0; cut < packed.size(); cut += 3) {
    const Decoded d = run.Entry(Bytes(packed.begin(), packed.begin() + long(cut)), want.size());
    EXPECT_TRUE(d.error != ERR_NONE || d.output != want) << cut;
  }
  for (size_t at = 0; at < packed.size(); at += 5) {
    Bytes damaged = packed;
    damaged[at] ^= 0x5A;
    const Decoded d = run.Entry(damaged, want.size());
    // At most the entry and one final copy of the longest length come out.
    EXPECT_LE(d.output.size(), want.size() + 16640) << at;
  }
  uint32_t seed = 1;
  for (int trial = 0; trial < 50; ++trial) {
    Bytes noise(200 + trial * 37);
    for (uint8_t& b : noise) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    run.Entry(noise, 1u << 20);  // must return
  }
}

}  // namespace
}  // namespace kvr
