// Bit order, refills and end-of-data handling of the bit reader.
#include "codec/bit_input.h"

#include <gtest/gtest.h>

#include "codec_test_support.h"

namespace kvr {
namespace {

using test::FakeHost;

// Bit k of a packed stream: words are little-endian, bits run from bit 31 of each word down.
uint32_t StreamBit(const std::vector<uint8_t>& s, uint64_t k) {
  const size_t word = size_t(k / 32);
  const uint32_t w = uint32_t(s[word * 4]) | uint32_t(s[word * 4 + 1]) << 8 | uint32_t(s[word * 4 + 2]) << 16 |
                     uint32_t(s[word * 4 + 3]) << 24;
  return (w >> (31 - k % 32)) & 1;
}

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
  return v;
}

TEST(BitInputTest, TakesWordsLittleEndianFromTheTop) {
  FakeHost host;
  host.BeginEntry({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 0);
  BitInput in(host);
  ASSERT_TRUE(in.Allocate());
  in.StartEntry();
  EXPECT_EQ(in.Window(), 0x04030201u);
  const uint32_t want[] = {0x04, 0x03, 0x02, 0x01, 0x08};
  for (uint32_t w : want) EXPECT_EQ(in.ReadBits(8), w);
  EXPECT_EQ(in.ReadBits(0), 0u);
  EXPECT_EQ(in.ReadBits(8), 0x07u);
}

TEST(BitInputTest, SkippingAWholeWordKeepsTheBitOffset) {
  FakeHost host;
  host.BeginEntry({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xAA, 0xBB, 0xCC, 0xDD}, 0);
  BitInput in(host);
  ASSERT_TRUE(in.Allocate());
  in.StartEntry();
  in.SkipBits(32);
  EXPECT_EQ(in.Window(), 0x08070605u);
  in.SkipBits(4);   // now 4 bits into word 1
  in.SkipBits(32);  // 4 bits into word 2
  EXPECT_EQ(in.Window(), 0xDCCBBAA0u);  // word 2 (0xDDCCBBAA) without its top 4 bits
  EXPECT_EQ(in.ReadBits(28), 0xDCCBBAAu);
}

// Reads across two refills at odd bit positions; the bits must follow the stream without gap or
// repetition, and the stream must be asked for 16384 bytes once, then 16352 at each refill.
TEST(BitInputTest, RefillsAtWord4088WithoutGapOrRepetition) {
  const std::vector<uint8_t> stream = Pattern(40000);
  FakeHost host;
  host.BeginEntry(stream, 0);
  BitInput in(host);
  ASSERT_TRUE(in.Allocate());
  in.StartEntry();
  uint64_t position = 0;
  const uint32_t widths[] = {13, 32, 1, 7, 25, 0, 19};
  for (size_t step = 0; position + 32 <= stream.size() * 8; ++step) {
    const uint32_t n = widths[step % 7];
    uint32_t want = 0;
    for (uint32_t b = 0; b < n; ++b) want = want << 1 | StreamBit(stream, position + b);
    ASSERT_EQ(in.ReadBits(n), want) << "at bit " << position;
    position += n;
  }
  EXPECT_EQ(host.input.requests, (std::vector<size_t>{16384, 16352, 16352}));
  EXPECT_EQ(host.error, ERR_NONE);
}

TEST(BitInputTest, EachEntryStartsAtItsOwnData) {
  FakeHost host;
  BitInput in(host);
  ASSERT_TRUE(in.Allocate());
  host.BeginEntry({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 0);
  in.StartEntry();
  EXPECT_EQ(in.ReadBits(8), 0x44u);  // most of the entry left unread
  host.BeginEntry({0xA1, 0xA2, 0xA3, 0xA4}, 0);
  in.StartEntry();
  EXPECT_EQ(in.ReadBits(32), 0xA4A3A2A1u);
  EXPECT_EQ(in.ReadBits(32), 0u) << "bytes past a short entry read as zeros, not as the last entry's";
}

// Consuming bits beyond the packed data means damage; the refill reports it so that no decoder can
// go on decoding padding for ever. Reaching the refill exactly at the end of the data is no damage.
TEST(BitInputTest, ReportsConsumptionBeyondThePackedData) {
  struct Case {
    const char* name;
    size_t packedBytes;
    uint32_t extraBits;  // consumed beyond word 4088
    ErrorCode want;
  } cases[] = {
      {"short entry read far past its end", 100, 0, ERR_BAD_DATA},
      {"data ends exactly at the refill", 16352, 0, ERR_NONE},
      {"one bit beyond data ending at the refill", 16352, 1, ERR_BAD_DATA},
      {"long entry", 20000, 9, ERR_NONE},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.BeginEntry(Pattern(c.packedBytes), 0);
    BitInput in(host);
    ASSERT_TRUE(in.Allocate());
    in.StartEntry();
    for (int i = 0; i < BitInput::kRefillWord - 1; ++i) in.SkipBits(32);
    in.SkipBits(31);
    in.SkipBits(1 + c.extraBits);  // arrives at word 4088 (plus extra bits): the refill
    EXPECT_EQ(host.error, c.want) << c.name;
  }
}

// The fast loops' cursor must see the same bits as the bit reader from any starting bit, and hand
// back a position from which the bit reader goes on with the very next bit.
TEST(BitCursorTest, FollowsTheStreamLikeTheBitReader) {
  const std::vector<uint8_t> stream = Pattern(BitInput::kBufferBytes);
  const uint32_t starts[] = {0, 5, 31, 32, 33, 1000 * 32 + 17};
  const uint32_t widths[] = {15, 0, 32, 1, 14, 31, 7, 19, 32, 3};
  for (uint32_t start : starts) {
    FakeHost host;
    host.BeginEntry(stream, 0);
    BitInput in(host);
    ASSERT_TRUE(in.Allocate());
    in.StartEntry();
    for (uint32_t i = 0; i < start; ++i) in.SkipBits(1);
    BitCursor cursor(in.Buffer(), in.Position());
    uint64_t position = start;
    for (size_t step = 0; position + 64 < BitInput::kRefillBit; ++step) {
      const uint32_t n = widths[step % 10];
      uint32_t want = 0;
      for (uint32_t b = 0; b < n; ++b) want = want << 1 | StreamBit(stream, position + b);
      ASSERT_EQ(cursor.Window(), in.Window()) << "start " << start << " bit " << position;
      ASSERT_EQ(cursor.ReadBits(n), want) << "start " << start << " bit " << position;
      in.SkipBits(n);
      position += n;
      ASSERT_EQ(cursor.Position(), position);
    }
    in.Resume(cursor.Position());
    uint32_t want = 0;
    for (uint32_t b = 0; b < 32; ++b) want = want << 1 | StreamBit(stream, position + b);
    EXPECT_EQ(in.Window(), want) << "start " << start;
  }
}

}  // namespace
}  // namespace kvr
