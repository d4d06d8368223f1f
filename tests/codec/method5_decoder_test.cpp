// Method 5 on streams assembled field by field: the parameter header and raw bytes, every predictor,
// stereo mode and Rice code of the 16-bit path with values worked out by hand, the 8-bit predictors
// and crossed stereo contexts, output blocks, and damaged or truncated input.
#include "codec/multimedia/method5_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "codec_test_support.h"
#include "method5_stream.h"

namespace kvr {
namespace {

using test::BitWriter;
using test::FakeHost;
using test::Method5Params;
using test::Method5Stream;
using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int32_t>;

Bytes Le16(const Samples& samples) {
  Bytes out;
  for (int32_t s : samples) {
    out.push_back(uint8_t(s));
    out.push_back(uint8_t(uint32_t(s) >> 8));
  }
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Decoded {
  ErrorCode error = ERR_NONE;
  Bytes output;
  uint32_t crc = 0;
  uint64_t done = 0;
  int reports = 0;
  std::vector<size_t> blocks;
};

// Larger than anything a stream's three lengths can describe.
constexpr uint64_t kRoomyEntry = uint64_t(1) << 36;

Decoded DecodeStream(Method5Decoder& decoder, FakeHost& host, const Bytes& packed, uint64_t unpacked = kRoomyEntry) {
  host.error = ERR_NONE;
  host.BeginEntry(packed, unpacked);
  decoder.DecodeEntry(DecodeParameters{5, 0, 0, 0});
  return {host.error, host.output, host.counters.crc, host.counters.done, host.progressReports, host.blocks};
}

Decoded DecodeStream(const Bytes& packed, uint64_t unpacked = kRoomyEntry) {
  FakeHost host;
  Method5Decoder decoder(host);
  return DecodeStream(decoder, host, packed, unpacked);
}

// The 18 header bytes as they enter the CRC.
Bytes HeaderBytes(const Method5Params& p) {
  Bytes out;
  for (uint32_t v : {uint32_t(p.head), uint32_t(p.tail), p.data})
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  for (uint32_t v : {p.channels, p.bits, p.options, 0u, 0u, 0u}) out.push_back(uint8_t(v));
  return out;
}

// Mono 16-bit entry with one explicit block of one fixed-k channel... or whatever `channel` writes.
Bytes MonoBlock(uint32_t n, const std::function<void(Method5Stream&)>& channel) {
  Method5Stream s({0, 0, 2 * n, 1, 16, 0});
  s.Block(0, n);
  channel(s);
  return s.Finish();
}

TEST(Method5Decoder, ImplicitBlockWithRawBytesAroundItAndHeaderInCrc) {
  const Method5Params p{3, 2, 9216, 1, 16, 0};
  Samples ramp(4608, 1);  // order 1 over residuals of 1: 1, 2, ..., 4608
  Method5Stream s(p);
  s.Raw({0xA1, 0xA2, 0xA3}).Block(0).Fixed(1, 0, ramp).Raw({0xB1, 0xB2});
  const Decoded d = DecodeStream(s.Finish());
  Samples expected(4608);
  for (int i = 0; i < 4608; ++i) expected[size_t(i)] = i + 1;
  const Bytes output = Concat({{0xA1, 0xA2, 0xA3}, Le16(expected), {0xB1, 0xB2}});
  ASSERT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, output);
  EXPECT_EQ(d.crc, test::CrcOf(Concat({HeaderBytes(p), output})));
  EXPECT_EQ(d.done, 9216u);  // raw bytes are not counted for progress
  EXPECT_EQ(d.reports, 1);
}

TEST(Method5Decoder, FixedPredictors) {
  struct Case {
    uint32_t order;
    Samples residuals, samples;
  } cases[] = {
      {0, {5, -2, 3, 0, 1}, {5, -2, 3, 0, 1}},
      {1, {5, -2, 3, 0, 1}, {5, 3, 6, 6, 7}},
      {2, {5, -2, 3, 0, 1}, {5, 8, 14, 20, 27}},      // 2 y1 - y2 + r
      {3, {5, -2, 3, 0, 1}, {5, 13, 27, 47, 74}},     // 3 y1 - 3 y2 + y3 + r
      // Switching: ties choose order 2; from sample 2 on S1 < S2 selects order 1.
      {4, {100, -100, 0, 7, -7, 3}, {100, 100, 100, 107, 100, 103}},
      // Switching: small samples with large differences select order 0 from sample 2 on.
      {4, {1, -3, 1, 5}, {1, -1, 1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    const uint32_t n = uint32_t(c.residuals.size());
    const Decoded d = DecodeStream(MonoBlock(n, [&](Method5Stream& s) { s.Fixed(c.order, 3, c.residuals); }));
    ASSERT_EQ(d.error, ERR_NONE);
    EXPECT_EQ(d.output, Le16(c.samples));
  }
}

TEST(Method5Decoder, LinearPredictorWithEmphasisAndSmoothing) {
  struct Case {
    const char* name;
    uint32_t precision;
    Samples coefficients;
    uint32_t shift;
    bool emphasis;
    Samples residuals, samples;
  } cases[] = {
      // Emphasis: 4, 4, -2, 4, 3 (-3 >> 1 = -2). Prediction (3 y1 - y2) >> 1 from sample 2: 4, 4, 2, 5, 9.
      // Smoothing y + (3 y' >> 2): 4, 7, 5, 6, 12.
      {"emphasis", 4, {3, -1}, 1, true, {4, 2, -3, 6, 0}, {4, 7, 5, 6, 12}},
      // (3 x -3) >> 2 is -3 with an arithmetic shift.
      {"negative smoothing", 2, {0}, 0, false, {-3, 0, 0}, {-3, -3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t n = uint32_t(c.residuals.size());
    const Decoded d = DecodeStream(MonoBlock(
        n, [&](Method5Stream& s) { s.Lpc(c.precision, c.coefficients, c.shift, c.emphasis, 3, c.residuals); }));
    ASSERT_EQ(d.error, ERR_NONE);
    EXPECT_EQ(d.output, Le16(c.samples));
  }
}

TEST(Method5Decoder, LinearPredictionWrapsAround32Bits) {
  // 65536 x 40000 wraps to -1673527296; the output keeps the low 16 bits.
  const Decoded d = DecodeStream(MonoBlock(2, [](Method5Stream& s) { s.Lpc(18, {65536}, 0, false, 15, {40000, 0}); }));
  const int32_t wrapped = int32_t(uint32_t(65536u * 40000u));
  ASSERT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, Le16({40000, wrapped + 30000}));
}

// Every order against the definition, with full-width coefficients so that the sums wrap, over block
// lengths that leave no room for prediction, end just before or after a multiple of eight predicted
// samples, or fill a whole block.
TEST(Method5Decoder, LinearPredictorOfEveryOrderMatchesItsDefinition) {
  std::mt19937 random(32);
  for (uint32_t order = 1; order <= 32; ++order) {
    for (uint32_t n : {order, order + 7, order + 9 + order % 8, 4608u}) {
      SCOPED_TRACE(testing::Message() << "order " << order << ", " << n << " samples");
      Samples coefficients(order), residuals(n);
      for (int32_t& c : coefficients) c = int32_t(random() >> 1) * (random() % 2 != 0 ? -1 : 1);
      for (int32_t& r : residuals) r = int32_t(random() % 2001) - 1000;
      const uint32_t shift = random() % 16;
      const bool emphasis = n % 2 != 0;
      Samples y = residuals;
      for (uint32_t i = n - 1; emphasis && i >= 1; --i) y[i] += residuals[i - 1] >> 1;
      for (uint32_t i = order; i < n; ++i) {
        uint32_t sum = 0;
        for (uint32_t j = 0; j < order; ++j) sum += uint32_t(coefficients[j]) * uint32_t(y[i - 1 - j]);
        y[i] = int32_t(uint32_t(y[i]) + uint32_t(int32_t(sum) >> shift));
      }
      Samples expected = y;
      for (uint32_t i = 1; i < n; ++i) expected[i] = int32_t(uint32_t(y[i]) + uint32_t(int32_t(3 * uint32_t(y[i - 1])) >> 2));
      const Decoded d =
          DecodeStream(MonoBlock(n, [&](Method5Stream& s) { s.Lpc(32, coefficients, shift, emphasis, 9, residuals); }));
      ASSERT_EQ(d.error, ERR_NONE);
      ASSERT_EQ(d.output, Le16(expected));
    }
  }
}

TEST(Method5Decoder, StereoModes) {
  const Samples c0 = {10, -7, 0}, c1 = {3, -4, -3};
  struct Case {
    uint32_t mode, options;
    Samples frames;
  } cases[] = {
      {0, 0, {10, 3, -7, -4, 0, -3}},
      {1, 0, {10, 7, -7, -3, 0, 3}},      // c0, c0 - c1
      {2, 0, {13, 10, -11, -7, -3, 0}},   // c0 + c1, c0
      {3, 0, {12, 9, -9, -5, -1, 2}},     // halved sum and difference
      {3, 1, {10, 3, -7, -4, 0, -3}},     // options bit 0: the mode is read but not applied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 2 + c.options);
    Method5Stream s({0, 0, 12, 2, 16, c.options});
    s.Block(c.mode, 3).Fixed(0, 4, c0).Fixed(0, 4, c1);
    const Decoded d = DecodeStream(s.Finish());
    ASSERT_EQ(d.error, ERR_NONE);
    EXPECT_EQ(d.output, Le16(c.frames));
  }
}

TEST(Method5Decoder, SixChannelsInterleaveFrameByFrame) {
  Method5Stream s({0, 0, 24, 6, 16, 0});
  s.Block(3, 2);
  for (int32_t c = 0; c < 6; ++c) s.Fixed(0, 2, {c, -c});
  const Decoded d = DecodeStream(s.Finish());
  ASSERT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, Le16({0, 1, 2, 3, 4, 5, 0, -1, -2, -3, -4, -5}));
}

TEST(Method5Decoder, RiceCodesBitByBit) {
  // Fixed k = 0: sign and unary count only. Block "1 00 0000000000010", channel "0 000 0 0000",
  // then 5 = "0 00000 1" and -2 = "1 00 1".
  Method5Stream fixed({0, 0, 4, 1, 16, 0});
  fixed.w.Bits("1 00 0000000000010  0 000 0 0000  0 00000 1  1 00 1");
  EXPECT_EQ(DecodeStream(fixed.Finish()).output, Le16({5, -2}));

  // Adaptive: k = 9 codes 20000 as 39 zeros and 32 in 9 bits; m = 16384 + 20000 - 512 = 35872 >= 2^15
  // raises k to 10 for 5 and -3 (m = 34756 stays between 2^15 and 2^16).
  Method5Stream adaptive({0, 0, 6, 1, 16, 0});
  adaptive.w.Bits("1 00 0000000000011  0 000 1");
  adaptive.w.Put(0, 1).Put(0, 32).Put(0, 7).Put(1, 1).Put(32, 9);
  adaptive.w.Put(0, 1).Put(1, 1).Put(5, 10);
  adaptive.w.Put(1, 1).Put(1, 1).Put(3, 10);
  EXPECT_EQ(DecodeStream(adaptive.Finish()).output, Le16({20000, 5, -3}));
}

TEST(Method5Decoder, AdaptiveParameterFallsToMinusOneAndStays) {
  Samples residuals(4608, 0);
  residuals[4600] = -5;  // at k = -1: "1 00000 1"
  Method5Stream s({0, 2, 9216, 1, 16, 0});
  s.Block(0).FixedAdaptive(0, residuals).Raw({0xC1, 0xC2});
  ASSERT_EQ(*std::min_element(s.ks.begin(), s.ks.end()), -1);
  EXPECT_EQ(s.ks[4599], -1);
  const Decoded d = DecodeStream(s.Finish());
  ASSERT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, Concat({Le16(residuals), {0xC1, 0xC2}}));
}

TEST(Method5Decoder, LongUnaryCountsAndExtremeMagnitudes) {
  // 70000 zero bits; then a count of 2^16 with k = 15: the magnitude 2^31, negated or not, is
  // INT32_MIN, whose low 16 bits are 0.
  Method5Stream s({0, 1, 4, 1, 16, 0});
  s.Block(0, 2).Fixed(0, 0, {100, -70000}).Raw({0x77});
  const Decoded d = DecodeStream(s.Finish());
  ASSERT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, Concat({Le16({100, -70000}), {0x77}}));
  Method5Stream k15({0, 0, 2, 1, 16, 0});
  k15.Block(0, 1).Fixed(0, 15, {}).RiceMagnitude(true, 0x80000000u, 15);
  EXPECT_EQ(DecodeStream(k15.Finish()).output, Le16({0}));
}

// 8-bit streams: residuals range coded per channel and context; `samplesOf` gives what to expect.
Bytes ByteEntry(const Method5Params& p, const std::vector<uint8_t>& residuals, bool crossed) {
  Method5Stream s(p);
  test::ByteResidualCoder coder(s.w, p.channels);
  std::vector<uint8_t> contexts(p.channels, 0);
  for (size_t i = 0; i < residuals.size(); ++i) {
    const uint32_t c = uint32_t(i % p.channels);
    const uint8_t context = crossed ? (i == 0 ? 0 : residuals[i - 1]) : contexts[c];
    coder.Put(c, context, residuals[i]);
    contexts[c] = residuals[i];
  }
  coder.Finish();
  return s.Finish();
}

TEST(Method5Decoder, BytePredictorsAsWritten) {
  // A walk that predictor k follows up to a residual of 0 or 1; predictor 0 decodes the first 577
  // samples, predictor k (the one with the fewest distinct residuals) the ones after.
  using Predict = std::function<int(int, int, int, int)>;
  const std::pair<uint32_t, Predict> predictors[] = {
      {1, [](int x1, int, int, int) { return x1; }},
      {2, [](int x1, int x2, int, int) { return 2 * x1 + x2; }},
      {3, [](int x1, int x2, int x3, int) { return 3 * (x1 + x2) - x3; }},
      {4, [](int x1, int x2, int x3, int) { return (4 * x1 - 3 * x2 + x3) >> 1; }},
      {5, [](int x1, int x2, int x3, int x4) { return 4 * x1 + 6 * x2 - 4 * x3 + x4; }},
  };
  for (const auto& [order, predict] : predictors) {
    SCOPED_TRACE(order);
    std::mt19937 random(order);
    std::vector<uint8_t> samples, residuals;
    int x1 = 0, x2 = 0, x3 = 0, x4 = 0;
    for (int i = 0; i < 700; ++i) {
      const uint8_t p = uint8_t(predict(x1, x2, x3, x4));
      const uint8_t b = uint8_t(p + (random() & 1));
      residuals.push_back(i < 577 ? b : uint8_t(b - p));
      samples.push_back(b);
      x4 = x3, x3 = x2, x2 = x1, x1 = b;
    }
    const Decoded d = DecodeStream(ByteEntry({0, 0, 700, 1, 8, 0}, residuals, false));
    ASSERT_EQ(d.error, ERR_NONE);
    EXPECT_EQ(d.output, samples);
  }
}

TEST(Method5Decoder, ByteChannelsKeepTheirOwnContexts) {
  std::mt19937 random(6);
  std::vector<uint8_t> residuals(6 * 300);
  for (uint8_t& r : residuals) r = uint8_t(random() % 7);
  const Decoded d = DecodeStream(ByteEntry({0, 0, uint32_t(residuals.size()), 6, 8, 0}, residuals, false));
  ASSERT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, residuals);  // predictor 0 throughout: fewer than 577 samples per channel
}

TEST(Method5Decoder, ByteStereoCrossesContextsAndLeavesAnOddByte) {
  std::mt19937 random(2);
  std::vector<uint8_t> residuals(600);
  for (uint8_t& r : residuals) r = uint8_t(random() % 5 * 3);
  Method5Params p{0, 1, 601, 2, 8, 0};
  Method5Stream s(p);
  test::ByteResidualCoder coder(s.w, 2);
  for (size_t i = 0; i < residuals.size(); ++i)
    coder.Put(uint32_t(i % 2), i == 0 ? 0 : residuals[i - 1], residuals[i]);
  coder.Finish();
  s.Raw({0xEE});
  const Decoded d = DecodeStream(s.Finish());
  ASSERT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.output, Concat({residuals, {0xEE}}));
}

TEST(Method5Decoder, OneDecoderServesEntriesOfGrowingLayouts) {
  FakeHost host;
  Method5Decoder decoder(host);
  const Bytes mono = MonoBlock(2, [](Method5Stream& s) { s.Fixed(0, 2, {1, 2}); });
  Method5Stream six({0, 0, 24, 6, 16, 0});
  six.Block(0, 2);
  for (int32_t c = 0; c < 6; ++c) six.Fixed(0, 2, {c, -c});
  std::vector<uint8_t> residuals = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(DecodeStream(decoder, host, mono).output, Le16({1, 2}));
  EXPECT_EQ(DecodeStream(decoder, host, six.Finish()).output, Le16({0, 1, 2, 3, 4, 5, 0, -1, -2, -3, -4, -5}));
  EXPECT_EQ(DecodeStream(decoder, host, ByteEntry({0, 0, 6, 3, 8, 0}, residuals, false)).output, residuals);
  EXPECT_EQ(DecodeStream(decoder, host, ByteEntry({0, 0, 6, 3, 8, 0}, residuals, false)).output, residuals);
  EXPECT_EQ(DecodeStream(decoder, host, mono).output, Le16({1, 2}));
}

Bytes LongMono(uint32_t blocks) {
  Method5Stream s({0, 0, blocks * 9216, 1, 16, 0});
  for (uint32_t b = 0; b < blocks; ++b) s.Block(0).Fixed(1, 0, Samples(4608, b % 2 == 0 ? 1 : -1));
  return s.Finish();
}

TEST(Method5Decoder, SamplesGoOutInBlocksWithProgressWriteFailuresAndCancellation) {
  const Decoded d = DecodeStream(LongMono(10));
  ASSERT_EQ(d.error, ERR_NONE);
  EXPECT_EQ(d.done, 92160u);
  EXPECT_EQ(d.reports, int(d.blocks.size()));
  for (size_t b : d.blocks) EXPECT_LE(b, 36864u);

  FakeHost host;
  Method5Decoder decoder(host);
  host.failWrites = true;
  EXPECT_EQ(DecodeStream(decoder, host, LongMono(10)).blocks.size(), 1u);
  EXPECT_EQ(host.error, ERR_WRITE);
  host.failWrites = false;
  host.refuseProgress = true;
  EXPECT_EQ(DecodeStream(decoder, host, LongMono(10)).reports, 1);
  EXPECT_EQ(host.error, ERR_CANCELLED);
}

TEST(Method5Decoder, InvalidLayoutsAndBlocksAreRejected) {
  using Build = std::function<Bytes()>;
  auto block = [](uint32_t n, const std::function<void(Method5Stream&)>& channel) {
    return [=] {
      Method5Stream s({1, 0, 8, 1, 16, 0});
      s.Raw({0x55}).Block(0, n);
      channel(s);
      return s.Finish();
    };
  };
  auto header = [](Method5Params p) {
    return [=] { return Method5Stream(p).Raw({0x55}).Finish(); };
  };
  auto fixed = [](Method5Stream& s) { s.Fixed(0, 2, {1, 2, 3, 4}); };
  auto rawBits = [](const char* bits) { return [=](Method5Stream& s) { s.w.Bits(bits); }; };
  struct Case {
    const char* name;
    Build build;
    ErrorCode error;
  } cases[] = {
      {"12-bit samples", header({1, 0, 8, 1, 12, 0}), ERR_UNKNOWN_METHOD},
      {"no channels", header({1, 0, 8, 0, 16, 0}), ERR_BAD_DATA},
      {"33 channels", header({1, 0, 66, 33, 16, 0}), ERR_BAD_DATA},
      {"33 byte channels", header({1, 0, 66, 33, 8, 0}), ERR_BAD_DATA},
      {"no byte channels", header({1, 0, 8, 0, 8, 0}), ERR_BAD_DATA},
      {"stereo data not whole frames", header({1, 0, 6, 2, 16, 0}), ERR_BAD_DATA},
      {"byte data not whole frames", header({1, 0, 7, 3, 8, 0}), ERR_BAD_DATA},
      {"block longer than the data", block(5, fixed), ERR_BAD_DATA},
      {"implicit block longer than the data", block(0, fixed), ERR_BAD_DATA},
      {"fixed order 5", block(4, rawBits("0 101 0 0000")), ERR_BAD_DATA},
      {"fixed order 7", block(4, rawBits("0 111 0 0000")), ERR_BAD_DATA},
      {"precision 1", block(4, rawBits("1 00000 000001")), ERR_BAD_DATA},
      {"precision 33", block(4, rawBits("1 00000 100001")), ERR_BAD_DATA},
      {"magnitude beyond 32 bits", block(4, [](Method5Stream& s) {
         s.w.Bits("0 000 0 1111  0");
         for (int i = 0; i < 4097; ++i) s.w.Put(0, 32);  // 2^17 + 32 zeros with k = 15
         s.w.Put(1, 1).Put(0, 15);
       }), ERR_BAD_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = DecodeStream(c.build());
    EXPECT_EQ(d.error, c.error);
    EXPECT_EQ(d.output, Bytes{0x55});  // the leading raw byte has gone out
  }
  // An explicit length of 0 needs the flag bit set by hand.
  Method5Stream zero({0, 0, 8, 1, 16, 0});
  zero.w.Bits("1 00 0000000000000");
  EXPECT_EQ(DecodeStream(zero.Finish()).error, ERR_BAD_DATA);
  Method5Stream tooLong({0, 0, 9218 * 2, 1, 16, 0});
  tooLong.w.Bits("1 00 1001000000001");  // 4609
  EXPECT_EQ(DecodeStream(tooLong.Finish()).error, ERR_BAD_DATA);
}

TEST(Method5Decoder, AdaptiveParameterAbove24IsRejected) {
  // Each magnitude brings the running sum m exactly to 2^(k+6), which raises k by one, until it
  // would pass 24.
  Method5Stream s({0, 0, 2 * 20, 1, 16, 0});
  s.Block(0, 20).w.Bits("0 000 1");
  int32_t k = 9;
  int64_t m = 16384;
  for (int i = 0; i < 20 && k <= 24; ++i) {
    const int64_t target = int64_t(1) << (k + 6);
    const uint32_t magnitude = uint32_t(target - m + (m >> 5));
    s.RiceMagnitude(false, magnitude, k);
    m = target;
    ++k;
  }
  ASSERT_EQ(k, 25);
  EXPECT_EQ(DecodeStream(s.Finish()).error, ERR_BAD_DATA);
}

// The three lengths come from the packed data: a stream that would write more than its entry holds
// stops before the first byte too many.
TEST(Method5Decoder, OutputStopsAtTheEntrysSize) {
  const Method5Params p{3, 2, 9216, 1, 16, 0};
  Method5Stream s(p);
  s.Raw({0xA1, 0xA2, 0xA3}).Block(0).Fixed(1, 0, Samples(4608, 1)).Raw({0xB1, 0xB2});
  const Bytes stream = s.Finish();
  struct Case {
    uint64_t entrySize;
    ErrorCode error;
    size_t written;
  } cases[] = {
      {3 + 9216 + 2, ERR_NONE, 3 + 9216 + 2},  // exactly what the stream describes
      {3 + 9216 + 1, ERR_BAD_DATA, 3 + 9216},  // the trailing raw bytes do not fit
      {3 + 9215, ERR_BAD_DATA, 3},             // the samples do not fit
      {2, ERR_BAD_DATA, 0},                    // not even the leading raw bytes
  };
  for (const Case& c : cases) {
    const Decoded d = DecodeStream(stream, c.entrySize);
    EXPECT_EQ(d.error, c.error) << c.entrySize;
    EXPECT_EQ(d.output.size(), c.written) << c.entrySize;
  }
}

TEST(Method5Decoder, TruncatedAndScrambledStreamsEndCleanly) {
  std::mt19937 random(5);
  Samples noise(1000);
  for (int32_t& v : noise) v = int32_t(random() % 2001) - 1000;
  Method5Stream words({4, 4, 4000, 2, 16, 0});
  words.Raw({1, 2, 3, 4}).Block(3, 1000).FixedAdaptive(2, noise).Lpc(8, {90, -30}, 6, true, 9, noise).Raw({5, 6, 7, 8});
  std::vector<uint8_t> residuals(3000);
  for (uint8_t& r : residuals) r = uint8_t(random());
  const Bytes bytes = ByteEntry({0, 0, 3000, 3, 8, 0}, residuals, false);
  for (const Bytes& valid : {words.Finish(), bytes}) {
    ASSERT_EQ(DecodeStream(valid).error, ERR_NONE);
    for (size_t cut = 0; cut < valid.size(); cut += 7) DecodeStream(Bytes(valid.begin(), valid.begin() + cut));
    for (int trial = 0; trial < 200; ++trial) {
      Bytes damaged = valid;
      for (int flips = 0; flips < 3; ++flips) damaged[18 + random() % (damaged.size() - 18)] ^= uint8_t(1u << (random() % 8));
      DecodeStream(damaged);
    }
  }
}

}  // namespace
}  // namespace kvr
