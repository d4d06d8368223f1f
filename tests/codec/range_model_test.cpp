// Range decoder registers, the adaptive frequency model and modelled blocks built on them.
#include <gtest/gtest.h>

#include "codec/frequency_model.h"
#include "codec/modelled_block.h"
#include "codec/range_decoder.h"
#include "codec_test_support.h"

namespace kvr {
namespace {

using test::BitWriter;
using test::FakeHost;
using test::ModelledEncoder;
using test::TestRangeEncoder;
using Registers = RangeDecoder::Registers;

// Members are built in declaration order, so the host exists before the input that reads from it,
// and the input before the decoder that takes both. The constructor hands the packed bytes to the
// host as an entry of declared size 0, then allocates and starts the input so the decoder reads
// from the first packed byte.
struct RangeFixture {
  explicit RangeFixture(std::vector<uint8_t> packed) : input(host), decoder(input, host) {
    host.BeginEntry(std::move(packed), 0);
    EXPECT_TRUE(input.Allocate());
    input.StartEntry();
  }
  FakeHost host;
  BitInput input;
  RangeDecoder decoder;
};

TEST(RangeDecoderTest, StartReadsFourBytesIntoTheCode) {
  // The 0x55 after the four code bytes is read back at the end to show that Start consumed exactly
  // four bytes, the first of them landing in the code's top byte.
  RangeFixture f(BitWriter().Put(0x01020304, 32).Put(0x55, 8).Finish());
  f.decoder.Start();
  const Registers r = f.decoder.GetRegisters();
  EXPECT_EQ(r.code, 0x01020304u);
  EXPECT_EQ(r.low, 0u);
  EXPECT_EQ(r.range, 0xFFFFFFFFu);
  EXPECT_EQ(f.input.ReadBits(8), 0x55u);
}

// Registers are listed as low, code, range. In the first case low + range is 0x01000800, crossing
// a top-byte boundary; the distance from low to 0x01000000 is 0x1000, and one byte shift of that
// gives the wanted range 0x00100000 while the code takes in 0xAB.
TEST(RangeDecoderTest, NormalizeShiftsOneByteAtATime) {
  struct Case {
    const char* name;
    Registers before;
    Registers want;
    uint32_t bytesTaken;
  } cases[] = {
      {"straddling a top byte with a small range: cut, then one shift", {0x00FFF000, 0, 0x1800},
       {0xFFF00000, 0xAB, 0x00100000}, 1},
      {"top bytes agree: one shift", {0x12000000, 0, 0x00010000}, {0, 0xAB, 0x01000000}, 1},
      {"nothing to do", {0x12000000, 7, 0x01000000}, {0x12000000, 7, 0x01000000}, 0},
  };
  // Each case gets a fresh input of 0xAB then 0xCD, so the byte read afterwards tells how many
  // bytes Normalize took: 0xAB if none, 0xCD if one.
  for (const Case& c : cases) {
    RangeFixture f(BitWriter().Put(0xAB, 8).Put(0xCD, 8).Finish());
    f.decoder.SetRegisters(c.before);
    f.decoder.Normalize();
    const Registers r = f.decoder.GetRegisters();
    EXPECT_EQ(r.low, c.want.low) << c.name;
    EXPECT_EQ(r.code, c.want.code) << c.name;
    EXPECT_EQ(r.range, c.want.range) << c.name;
    EXPECT_EQ(f.input.ReadBits(8), c.bytesTaken == 0 ? 0xABu : 0xCDu) << c.name;
  }
}

// An interval that collapses to nothing (only damaged data narrows to an empty symbol) would make
// renormalisation shift for ever.
TEST(RangeDecoderTest, EmptyRangeEndsWithBadData) {
  // Way 0 sets a zero range directly; way 1 starts on zero bytes and decodes a symbol of size 0
  // (start 3, size 0), which narrows the interval to nothing.
  for (int way = 0; way < 2; ++way) {
    RangeFixture f(std::vector<uint8_t>(64, 0));
    if (way == 0) {
      f.decoder.SetRegisters({0x12345678, 0, 0});
      f.decoder.Normalize();
    } else {
      f.decoder.Start();
      f.decoder.GetCount(1000);
      f.decoder.Decode(3, 0);
    }
    EXPECT_EQ(f.host.error, ERR_BAD_DATA) << way;
    f.decoder.DecodeBits(4);  // must neither divide by zero nor hang
    // Once the error is raised, the test expects GetCount to answer 0xFFFFFFFF whatever total it
    // is given.
    EXPECT_EQ(f.decoder.GetCount(100), 0xFFFFFFFFu) << way;
  }
}

TEST(RangeDecoderTest, DecodesEquiprobableBitsFirstBitHighest) {
  BitWriter w;
  TestRangeEncoder enc(w);
  const uint32_t value = 0x2CE;  // 10 bits: 1011001110
  // Each bit is coded as symbol (bit, size 1) out of a total of 2, highest bit first, which is the
  // order DecodeBits must return them in.
  for (int i = 9; i >= 0; --i) enc.Encode((value >> i) & 1, 1, 2);
  enc.Finish();
  w.Put(0x5A, 8);
  RangeFixture f(w.Finish());
  f.decoder.Start();
  const Registers before = f.decoder.GetRegisters();
  // Asking for zero bits yields 0 and must leave the range untouched.
  EXPECT_EQ(f.decoder.DecodeBits(0), 0u);
  EXPECT_EQ(f.decoder.GetRegisters().range, before.range);
  EXPECT_EQ(f.decoder.DecodeBits(10), value);
  EXPECT_EQ(f.input.ReadBits(8), 0x5Au) << "the decoder took exactly the bytes the encoder wrote";
}

// A model over a range decoder whose registers are set so that the next count position is `f`.
struct ModelFixture : RangeFixture {
  // The 64 KiB of zero bytes only feed renormalisation; DecodeAt overwrites the registers before
  // every decode.
  ModelFixture(uint32_t n, int32_t increment, uint32_t limit) : RangeFixture(std::vector<uint8_t>(65536, 0)) {
    EXPECT_EQ(model.Init(decoder, n, increment, limit), ERR_NONE);
  }
  // The decoded symbol; the model's status goes to `status`.
  uint32_t DecodeAt(uint32_t f) {
    // With r the full range divided by the total, a code of f * r divides back to count position
    // f. For a total of 64, r is 67108863 and f = 4 gives a code of 268435452, which divided by r
    // is 4.
    const uint32_t r = 0xFFFFFFFFu / model.Total();
    decoder.SetRegisters({0, f * r, 0xFFFFFFFFu});
    uint32_t symbol = 0;
    status = model.Decode(symbol);
    return symbol;
  }
  // True when every symbol's start equals the sum of the frequencies before it and all frequencies
  // add up to the model's total.
  bool Consistent(uint32_t n) {
    uint32_t sum = 0;
    for (uint32_t s = 0; s < n; ++s) {
      if (model.StartOf(s) != sum) return false;
      sum += uint32_t(model.Frequency(s));
    }
    return sum == model.Total();
  }
  FrequencyModel model;
  ErrorCode status = ERR_NONE;
};

TEST(FrequencyModelTest, FindsTheSymbolAndCountsIt) {
  ModelFixture m(16, 4, 2048);
  // Sixteen symbols, each starting at the increment of 4, give a total of 64.
  EXPECT_EQ(m.model.Total(), 64u);
  // Position 4 is the first of symbol 1's interval 4..7; counting it raises that frequency to 8
  // and the total to 68.
  EXPECT_EQ(m.DecodeAt(4), 1u);
  EXPECT_EQ(m.model.Frequency(1), 8);
  EXPECT_EQ(m.model.Total(), 68u);
  EXPECT_TRUE(m.Consistent(16));
  // After the count, symbol 15 spans 64..67, so 67 is its last position.
  EXPECT_EQ(m.DecodeAt(67), 15u);
  EXPECT_EQ(m.DecodeAt(0), 0u);
  EXPECT_EQ(m.status, ERR_NONE);
  EXPECT_EQ(m.host.error, ERR_NONE);
}

TEST(FrequencyModelTest, SearchesEverySymbolOfOddSizedModels) {
  for (uint32_t n : {1u, 2u, 9u, 50u, 256u}) {
    // A limit of 1 << 30 keeps rescaling out of the way, so every interval's first and last
    // positions can be checked on the initial frequencies.
    ModelFixture m(n, 8, 1u << 30);
    for (uint32_t s = 0; s < n; ++s) {
      EXPECT_EQ(m.DecodeAt(m.model.StartOf(s)), s) << n;
      EXPECT_EQ(m.DecodeAt(m.model.StartOf(s) + uint32_t(m.model.Frequency(s)) - 1), s) << n;
    }
    EXPECT_TRUE(m.Consistent(n)) << n;
  }
}

// Halving rounds up (5 -> 3, 4 -> 2) and runs when the total passes the limit, not when it reaches it.
TEST(FrequencyModelTest, RescalesWhenTheTotalPassesTheLimit) {
  ModelFixture m(16, 4, 2048);
  uint32_t symbol = 0;
  int rescales = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<int32_t> before(16);
    for (uint32_t s = 0; s < 16; ++s) before[s] = m.model.Frequency(s);
    const uint32_t totalBefore = m.model.Total();
    // The step (s * 5 + 3) mod 16 visits all sixteen symbols before repeating, so each of them
    // grows.
    symbol = (symbol * 5 + 3) % 16;
    ASSERT_EQ(m.DecodeAt(m.model.StartOf(symbol)), symbol);
    before[symbol] += 4;
    // Halving is expected only when the new total would exceed 2048; each frequency then becomes
    // (f + 1) / 2, the rounding-up half.
    if (totalBefore + 4 > 2048) {
      ++rescales;
      for (uint32_t s = 0; s < 16; ++s) ASSERT_EQ(m.model.Frequency(s), (before[s] + 1) / 2) << s;
    } else {
      ASSERT_EQ(m.model.Total(), totalBefore + 4);
    }
    ASSERT_TRUE(m.Consistent(16));
  }
  EXPECT_GE(rescales, 2);
}

TEST(FrequencyModelTest, CountPositionOutsideTheTotalIsBadData) {
  ModelFixture m(16, 4, 2048);
  // With a total of 64 the valid positions are 0..63, so 64 lies one past the end and must leave
  // the model uncounted.
  m.DecodeAt(64);
  EXPECT_EQ(m.status, ERR_BAD_DATA);
  EXPECT_EQ(m.model.Total(), 64u);
}

TEST(ModelledBlockTest, CodesWholeChannelRoundsAndReadsTheRestRaw) {
  const uint8_t data[7] = {'m', 'o', 'd', 'm', 'o', 'x', 0x99};
  BitWriter w;
  ModelledEncoder enc(w, 3);
  // Six bytes over three channels make two whole rounds; the seventh byte cannot complete a round,
  // so it goes out raw after the modelled part.
  for (uint32_t i = 0; i < 6; ++i) enc.Put(i % 3, data[i]);
  enc.Finish();
  w.Put(0x99, 8);  // the seventh byte, raw
  // This trailing byte shows the decoder stops exactly at the end of the block.
  w.Put(0x3C, 8);  // whatever follows the block
  FakeHost host;
  host.BeginEntry(w.Finish(), 0);
  BitInput input(host);
  ASSERT_TRUE(input.Allocate());
  input.StartEntry();
  ModelledBlockDecoder decoder(input, host);
  ASSERT_EQ(decoder.Init(), ERR_NONE);
  uint8_t out[7] = {};
  ModelledBlockHeader header;
  // The decoder's channel count must match the three the encoder used.
  header.modelChannels = 3;
  // Predictor 0: the filter passes the bytes unchanged.
  EXPECT_EQ(decoder.DecodeBlock(out, 7, header), ERR_NONE);
  EXPECT_EQ(host.error, ERR_NONE);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7), std::vector<uint8_t>(data, data + 7));
  EXPECT_EQ(input.ReadBits(8), 0x3Cu);
}

}  // namespace
}  // namespace kvr
