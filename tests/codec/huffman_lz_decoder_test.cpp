// The decoder of methods 1 to 4 end to end, on streams assembled field by field: symbols and their
// extra bits, block headers, modelled blocks, solid continuation, output blocks and damaged input.
#include "codec/lz/huffman_lz_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "codec_test_support.h"
#include "format/little_endian.h"

namespace kvr {
namespace {

using test::BitWriter;
using test::CrcOf;
using test::FakeHost;
using test::ModelledEncoder;
using Bytes = std::vector<uint8_t>;
using Lengths = std::vector<uint8_t>;

// Code lengths used by most blocks: every symbol has a code. Main: symbols 0-200 have 8 bits,
// 201-310 9 bits; the alternative main table the other way round. Repeat lengths: 0-6 4 bits, 7-24
// 5 bits. Slots: 0-9 5 bits, 10-53 6 bits. Low distance: 16 x 4 bits.
Lengths Split(size_t n, size_t firstCount, uint8_t first, uint8_t rest) {
  Lengths l(n, rest);
  std::fill(l.begin(), l.begin() + firstCount, first);
  return l;
}
const Lengths kMain = Split(311, 201, 8, 9);
const Lengths kMainB = Split(311, 110, 9, 8);
const Lengths kRepeat = Split(25, 7, 4, 5);
const Lengths kSlots = Split(54, 10, 5, 6);
const Lengths kLow = Lengths(16, 4);

// Canonical codes (value, length) of a length list, shorter codes first, symbol order within a length.
std::vector<std::pair<uint32_t, uint32_t>> CodesOf(const Lengths& lengths) {
  uint32_t count[16] = {}, next[16] = {};
  for (uint8_t l : lengths)
    if (l != 0) ++count[l];
  for (uint32_t l = 1, code = 0; l < 16; ++l) next[l] = code = (code + count[l - 1]) << 1;
  std::vector<std::pair<uint32_t, uint32_t>> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] != 0) codes[s] = {next[lengths[s]]++, lengths[s]};
  return codes;
}

struct BlockOptions {
  Lengths main = kMain;
  bool lowBits = false;
  bool twoMain = false;
  uint32_t threshold = 0;
};

// Writes a stream symbol by symbol with the codes of the current block.
class LzStream {
 public:
  // Huffman block header: 0, count (15 bits), low-bits flag [width 3, 16 x 100], two-main flag, then
  // either threshold (9 bits), pre-table {8: "0", 9: "1"} and both main tables through it, or scheme
  // 1 and the main table delta-coded; repeat-length and slot tables are always delta-coded.
  LzStream& Block(uint32_t count, const BlockOptions& o = {}) {
    w.Put(0, 1).Put(count, 15).Put(o.lowBits, 1);
    if (o.lowBits) {
      w.Put(3, 4);
      for (int i = 0; i < 16; ++i) w.Put(4, 3);
    }
    w.Put(o.twoMain, 1);
    if (o.twoMain) {
      w.Put(o.threshold, 9);
      for (int s = 0; s < 19; ++s) w.Put(s == 8 || s == 9 ? 1 : 0, 4);
      for (uint8_t l : o.main) w.Put(l == 9, 1);
      for (uint8_t l : kMainB) w.Put(l == 9, 1);
    } else {
      w.Put(1, 1);
      PutDelta(o.main);
    }
    PutDelta(kRepeat);
    PutDelta(kSlots);
    main_ = CodesOf(o.main);
    mainB_ = CodesOf(kMainB);
    return *this;
  }
  LzStream& Sym(uint32_t s) { return Code(main_[s]); }
  LzStream& SymB(uint32_t s) { return Code(mainB_[s]); }
  LzStream& Lit(const std::string& text) {
    for (char c : text) Sym(uint8_t(c));
    return *this;
  }
  LzStream& Rep(uint32_t index) { return Code(CodesOf(kRepeat)[index]); }
  LzStream& Slot(uint32_t slot) { return Code(CodesOf(kSlots)[slot]); }
  LzStream& Low(uint32_t v) { return Code(CodesOf(kLow)[v]); }
  LzStream& Raw(uint32_t value, uint32_t bits) {
    w.Put(value, bits);
    return *this;
  }
  // Match of 257 + extra bytes at distance 1 (slot 0).
  LzStream& Run(uint32_t extra) { return Sym(310).Raw(extra, 14).Slot(0); }
  // Modelled block header: 1, wide, predictor (3), filter channels - 1 (2), model channels - 1 (2),
  // length (15).
  LzStream& Modelled(bool wide, uint32_t predictor, uint32_t filterChannels, uint32_t modelChannels, uint32_t length) {
    w.Put(1, 1).Put(wide, 1).Put(predictor, 3).Put(filterChannels - 1, 2).Put(modelChannels - 1, 2).Put(length, 15);
    return *this;
  }
  Bytes Finish() const { return w.Finish(); }

  BitWriter w;

 private:
  LzStream& Code(std::pair<uint32_t, uint32_t> code) {
    w.Put(code.first, code.second);
    return *this;
  }
  void PutDelta(const Lengths& l) {
    w.Put(l[0], 4);
    for (size_t i = 1; i < l.size(); ++i) {
      const int d = int(l[i]) - int(l[i - 1]);
      if (d == 0) w.Bits("0");
      else if (d == 1) w.Bits("10");
      else if (d == -1) w.Bits("1100");
      else if (d == 2) w.Bits("1101");
      else w.Bits("111").Put(l[i], 4);
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> main_ = CodesOf(kMain), mainB_ = CodesOf(kMainB);
};

// The output a stream should give, built from the same operations.
struct Expect {
  Expect& Lit(const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    return *this;
  }
  Expect& Byte(uint8_t b) {
    out.push_back(b);
    return *this;
  }
  Expect& Copy(size_t length, size_t distance) {
    for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    return *this;
  }
  Bytes out;
};

struct LzFixture {
  ErrorCode Decode(const Bytes& packed, uint64_t unpackedSize, uint32_t dictionary = 1u << 15, uint32_t solid = 0,
                   uint32_t filterHeader = 0) {
    host.error = ERR_NONE;
    host.BeginEntry(packed, unpackedSize);
    DecodeParameters p;
    p.method = 3;
    p.filterHeader = filterHeader;
    p.solid = solid;
    p.dictionaryBytes = dictionary;
    decoder->DecodeEntry(p);
    return host.error;
  }
  FakeHost host;
  std::unique_ptr<EntryDecoder> decoder = CreateEntryDecoder(MethodFamily::HuffmanLz, host);
};

struct StreamCase {
  const char* name;
  std::function<void(LzStream&, Expect&)> build;
  uint32_t dictionary = 1u << 15;
  bool small = true;  // cheap enough to decode once per flipped bit
};

std::vector<StreamCase> ValidStreams() {
  return {
      {"literals", [](LzStream& s, Expect& e) {
         s.Block(3).Lit("abc");
         e.Lit("abc");
       }},
      {"short and medium matches overlap their output", [](LzStream& s, Expect& e) {
         s.Block(4).Lit("ab");
         s.Sym(262).Raw(1, 2);  // length 2, distance 0 + 1 + 1
         s.Sym(270);            // length 3, distance 1
         e.Lit("ab").Copy(2, 2).Copy(3, 1);
       }},
      {"repeat history and the last repeat match", [](LzStream& s, Expect& e) {
         s.Block(8).Lit("abc");
         s.Sym(262).Raw(2, 2);  // length 2, distance 3; history 3
         s.Sym(256);            // no repeat match yet: copies nothing, pushes 0; history 0 3
         s.Sym(259).Rep(0);     // history[1] = 3, length 0 + 2; pushes 3: history 3 0 3
         s.Sym(256);            // the same again
         s.Sym(257);            // one byte from distance 3
         e.Lit("abc").Copy(2, 3).Copy(2, 3).Copy(2, 3).Copy(1, 3);
       }},
      {"escaped lengths take no further addition", [](LzStream& s, Expect& e) {
         s.Block(4).Lit("x");
         s.Run(0);                            // 257 at distance 1
         s.Sym(258).Rep(24).Raw(5, 14);       // repeat index 24: 257 + 5, distance 1
         s.Lit("y");
         e.Lit("x").Copy(257, 1).Copy(262, 1).Lit("y");
       }},
      {"length and slot extra bits", [](LzStream& s, Expect& e) {
         s.Block(4).Lit("abc");
         s.Sym(286 + 8).Raw(1, 1).Slot(2);  // length 8 + 1 + 4; slot 2: distance 2 + 1
         e.Lit("abc").Copy(13, 3);
       }},
      {"repeat beyond distance 32767 is one byte longer", [](LzStream& s, Expect& e) {
         s.Block(263);
         for (int i = 0; i < 256; ++i) s.Sym(uint32_t(i)), e.Byte(uint8_t(i));
         for (int i = 0; i < 3; ++i) {
           s.Sym(310).Raw(16383, 14).Slot(15).Raw(63, 6);  // 16640 bytes at distance 192 + 63 + 1
           e.Copy(16640, 256);
         }
         s.Sym(286).Slot(30).Raw(7231, 14);  // length 4 at distance 32768 + 7231 + 1 = 40000
         s.Sym(258).Rep(1);                  // length 1 + 2, + 1 at 40000
         s.Sym(286).Slot(29).Raw(5423, 13);  // length 4 at distance 24576 + 5423 + 1 = 30000
         s.Sym(258).Rep(1);                  // length 1 + 2 at 30000
         e.Copy(4, 40000).Copy(4, 40000).Copy(4, 30000).Copy(3, 30000);
       },
       1u << 16, false},
      {"low distance bits", [](LzStream& s, Expect& e) {
         BlockOptions o;
         o.lowBits = true;
         s.Block(103, o);
         for (int i = 0; i < 100; ++i) s.Sym(uint32_t(i)), e.Byte(uint8_t(i));
         s.Sym(286).Slot(10).Low(5);               // 4 bits: no raw bits, distance 32 + 5 + 1
         s.Sym(286).Slot(12).Raw(1, 1).Low(3);     // 5 bits: 64 + (1 << 4) + 3 + 1
         s.Sym(286).Slot(8).Raw(5, 3);             // 3 bits, read plainly: 16 + 5 + 1
         e.Copy(4, 38).Copy(4, 84).Copy(4, 22);
       }},
      {"two main tables switched at threshold 255", [](LzStream& s, Expect& e) {
         BlockOptions o;
         o.twoMain = true;
         o.threshold = 255;
         s.Block(7, o).Lit("ab");     // first symbol and after literals: table A
         s.Sym(262).Raw(1, 2);        // A
         s.SymB('c');                 // after a match: table B
         s.Lit("d");                  // A
         s.Sym(270);                  // A
         s.SymB('e');                 // B
         e.Lit("ab").Copy(2, 2).Lit("cd").Copy(3, 1).Lit("e");
       }},
      {"modelled block between Huffman blocks", [](LzStream& s, Expect& e) {
         s.Block(2).Lit("<>");
         s.Modelled(false, 0, 1, 3, 7);  // 3 model channels: 6 range-coded bytes and 1 raw
         ModelledEncoder enc(s.w, 3);
         const std::string coded = "modxyz";
         for (size_t i = 0; i < coded.size(); ++i) enc.Put(uint32_t(i % 3), uint8_t(coded[i]));
         enc.Finish();
         s.Raw('!', 8);
         s.Block(1).Lit("#");
         e.Lit("<>modxyz!#");
       }},
      {"modelled block of raw bytes through the 16-bit filter", [](LzStream& s, Expect& e) {
         s.Modelled(true, 0, 1, 4, 2);  // 4 model channels, 2 bytes: no whole round
         s.Raw(0, 32);                  // the range decoder's four start bytes
         s.Raw(1, 8).Raw(0, 8);         // 0x0001; predictor 0: 0 - 1
         e.Byte(0xFF).Byte(0xFF);
       }},
      {"block count 0 serves the rest of the entry", [](LzStream& s, Expect& e) {
         s.Block(0).Lit("xyz");
         e.Lit("xyz");
       }},
  };
}

TEST(HuffmanLzDecoderTest, DecodesValidStreams) {
  for (const StreamCase& c : ValidStreams()) {
    LzStream s;
    Expect e;
    c.build(s, e);
    LzFixture f;
    EXPECT_EQ(f.Decode(s.Finish(), e.out.size(), c.dictionary), ERR_NONE) << c.name;
    EXPECT_EQ(f.host.output, e.out) << c.name;
    EXPECT_EQ(f.host.counters.crc, CrcOf(e.out)) << c.name;
  }
}

TEST(HuffmanLzDecoderTest, FinalMatchPastTheUnpackedSizeIsHandedOnWhole) {
  LzStream s;
  s.Block(2).Lit("a").Sym(270);  // 1 + 3 bytes for an entry of 3
  LzFixture f;
  EXPECT_EQ(f.Decode(s.Finish(), 3), ERR_NONE);
  EXPECT_EQ(f.host.output, Bytes(4, 'a'));
}

TEST(HuffmanLzDecoderTest, RefusesInvalidStreams) {
  struct Case {
    const char* name;
    std::function<void(LzStream&)> build;
    uint64_t unpackedSize = 100;
  } cases[] = {
      {"over-full main table", [](LzStream& s) {
         BlockOptions o;
         o.main = Lengths(311, 8);
         s.Block(1, o);
       }},
      {"pre-table repeat with no previous length", [](LzStream& s) {
         // Huffman block, 1 symbol, no low bits, one main table, scheme 0 (pre-table).
         s.Raw(0, 1).Raw(1, 15).Raw(0, 1).Raw(0, 1).Raw(0, 1);
         for (int sym = 0; sym < 19; ++sym) s.Raw(sym == 16 || sym == 18 ? 1 : 0, 4);  // 16 = "0", 18 = "1"
         s.Raw(0, 1).Raw(0, 2);  // code 16 for the first length
       }},
      {"distance beyond the decoded data", [](LzStream& s) { s.Block(2).Lit("a").Sym(262).Raw(3, 2); }},
      {"repeat before any match", [](LzStream& s) { s.Block(2).Lit("a").Sym(258).Rep(0); }},
      {"byte at the last distance before any match", [](LzStream& s) { s.Block(2).Lit("a").Sym(257); }},
      {"slot beyond the 48 of a 32 KiB window", [](LzStream& s) { s.Block(2).Lit("a").Sym(286).Slot(48); }},
      {"distance beyond the window", [](LzStream& s) {
         s.Block(5).Lit("a").Run(16383).Run(16383);  // 33281 bytes decoded
         s.Sym(286).Slot(30).Raw(0, 14);             // distance 32769
       },
       40000},
      {"modelled block past the window's end", [](LzStream& s) {
         s.Block(2).Lit("ab");
         s.Modelled(false, 0, 1, 1, 32767);
       }},
      {"model count beyond the total", [](LzStream& s) {
         s.Modelled(false, 0, 1, 1, 4);
         s.Raw(0xFFFFFFFF, 32);
       }},
      {"symbols that produce nothing, until the data runs out", [](LzStream& s) {
         BlockOptions o;
         o.main = Lengths(311, 0);
         o.main[256] = 1, o.main['a'] = 2, o.main['b'] = 2;  // 256 = "0": zero padding replays nothing
         s.Block(0, o).Sym(256);
       }},
  };
  for (const Case& c : cases) {
    LzStream s;
    c.build(s);
    LzFixture f;
    EXPECT_EQ(f.Decode(s.Finish(), c.unpackedSize), ERR_BAD_DATA) << c.name;
    // Only window wraps hand data on; invalid data skips the final flush.
    EXPECT_EQ(f.host.output.size() % 32768, 0u) << c.name;
  }
}

TEST(HuffmanLzDecoderTest, SolidEntriesContinueTheWindowButNotTheHistory) {
  LzFixture f;
  LzStream first;
  first.Block(5).Lit("hello");
  ASSERT_EQ(f.Decode(first.Finish(), 5, 1u << 15, 4), ERR_NONE) << "the first entry is never solid";

  LzStream copy;
  copy.Block(1).Sym(286 + 1).Slot(4).Raw(0, 1);  // length 1 + 4 at distance 4 + 0 + 1
  EXPECT_EQ(f.Decode(copy.Finish(), 5, 1u << 15, 4), ERR_NONE);
  EXPECT_EQ(f.host.output, Bytes({'h', 'e', 'l', 'l', 'o'}));

  LzStream repeat;
  repeat.Block(1).Sym(258).Rep(0);
  EXPECT_EQ(f.Decode(repeat.Finish(), 5, 1u << 15, 4), ERR_BAD_DATA) << "repeat distances start empty";

  EXPECT_EQ(f.Decode(copy.Finish(), 5, 1u << 16, 4), ERR_BAD_DATA) << "solid entry with another dictionary";

  EXPECT_EQ(f.Decode(copy.Finish(), 5, 1u << 15, 0), ERR_BAD_DATA) << "a non-solid entry sees nothing before it";
}

TEST(HuffmanLzDecoderTest, SolidEntryHandsOnItsFirstBlockUpToTheWindowEnd) {
  LzFixture f;
  LzStream first;
  first.Block(3).Lit("a").Run(16383).Run(13102);  // 1 + 16640 + 13359 = 30000 bytes
  ASSERT_EQ(f.Decode(first.Finish(), 30000), ERR_NONE);
  EXPECT_EQ(f.host.blocks, std::vector<size_t>{30000});
  LzStream second;
  second.Block(2).Lit("b").Run(4742);  // 5000 bytes
  ASSERT_EQ(f.Decode(second.Finish(), 5000, 1u << 15, 4), ERR_NONE);
  EXPECT_EQ(f.host.blocks, (std::vector<size_t>{2768, 2232}));
  LzStream third;
  third.Block(3).Lit("c").Run(16383).Run(14102);  // 31000 bytes
  ASSERT_EQ(f.Decode(third.Finish(), 31000), ERR_NONE);
  EXPECT_EQ(f.host.blocks, std::vector<size_t>{31000}) << "a non-solid entry starts at window position 0";
}

TEST(DistanceSlotsTest, TableDependsOnTheWindowSize) {
  struct Case {
    uint32_t window, slots, largestDistance;
  } cases[] = {{1u << 15, 48, 1u << 20}, {1u << 20, 48, 1u << 20}, {2u << 20, 50, 2u << 20},
               {4u << 20, 52, 4u << 20}, {8u << 20, 54, 8u << 20}, {16u << 20, 48, 1u << 20}};
  for (const Case& c : cases) {
    const lz::DistanceSlots& t = lz::DistanceSlotsFor(c.window);
    EXPECT_EQ(t.slotCount, c.slots) << c.window;
    const uint32_t last = c.slots - 1;
    EXPECT_EQ(t.base[last] + (1u << t.bits[last]), c.largestDistance) << c.window;
    EXPECT_EQ(t.base[4], 4u);
    EXPECT_EQ(t.bits[4], 1u);
  }
}

// 70,000 bytes through a 32 KiB window: three blocks, each long enough for the x86 call filter,
// which translates an E8 operand 9 bytes into the third block.
TEST(HuffmanLzDecoderTest, OutputBlocksEndWhereTheWindowWrapsAndAtTheEnd) {
  const uint32_t position = 65545;  // of the E8 byte
  const uint32_t target = 69000;
  LzStream s;
  Expect e;
  s.Raw(0x02, 8).Raw(0x00, 8);  // filter word: x86 call filter
  s.Block(0).Lit("a").Run(16383).Run(16383).Run(16383).Run(65545 - 1 - 3 * 16640 - 257);
  e.Lit("a").Copy(65545 - 1, 1);
  s.Lit("\xE8");
  e.Byte(0xE8);
  for (int i = 0; i < 4; ++i) s.Sym((target >> (8 * i)) & 0xFF);
  Bytes operand(4);
  StoreLe32(operand.data(), target - position);
  for (uint8_t b : operand) e.Byte(b);
  s.Lit("z").Run(70000 - 65551 - 257);
  e.Lit("z").Copy(70000 - 65551, 1);
  ASSERT_EQ(e.out.size(), 70000u);
  LzFixture f;
  EXPECT_EQ(f.Decode(s.Finish(), 70000, 1u << 15, 0, 1), ERR_NONE);
  EXPECT_EQ(f.host.blocks, (std::vector<size_t>{32768, 32768, 4464}));
  EXPECT_EQ(f.host.output, e.out);
  EXPECT_EQ(f.host.counters.crc, CrcOf(e.out));
  EXPECT_EQ(f.host.counters.x86Position, 70000u);
  EXPECT_EQ(f.host.counters.done, 70000u);
}

TEST(HuffmanLzDecoderTest, ShortEntryWithTheX86FilterIsWrittenUnchanged) {
  LzStream s;
  Expect e;
  s.Raw(0x02, 8).Raw(0x00, 8);  // filter word: x86 call filter
  s.Block(0).Lit("\xE8").Sym(100).Sym(0).Sym(0).Sym(0).Lit("q");  // a call to 100, inside the entry
  s.Sym(286 + 21).Raw(30, 5).Slot(0);                             // length 160 + 30 + 4 at distance 1
  e.Byte(0xE8).Byte(100).Byte(0).Byte(0).Byte(0).Lit("q").Copy(194, 1);
  LzFixture f;
  EXPECT_EQ(f.Decode(s.Finish(), 200, 1u << 15, 0, 1), ERR_NONE);
  EXPECT_EQ(f.host.output, e.out);
}

TEST(HuffmanLzDecoderTest, EmptyEntryHandsOnNothing) {
  LzFixture f;
  EXPECT_EQ(f.Decode({}, 0), ERR_NONE);
  EXPECT_TRUE(f.host.blocks.empty());
  EXPECT_EQ(f.host.counters.crc, kCrcPreset);
}

// Delta filter (16-bit) from byte 40000 on, with a 32 KiB window: the first block and 7232 bytes of
// the second pass unchanged, and the 16-bit values start at byte 7232 of the second block.
TEST(HuffmanLzDecoderTest, DeltaFilterStartsAtItsOffset) {
  LzStream s;
  for (uint8_t b : Bytes{0x04, 0x00, 1, 0, 0x40, 0x9C, 0x00, 0x00}) s.Raw(b, 8);  // start 40000
  s.Block(0).Sym(1).Run(16383).Run(16383).Run(40006 - 1 - 2 * 16640 - 257);
  LzFixture f;
  ASSERT_EQ(f.Decode(s.Finish(), 40006, 1u << 15, 0, 1), ERR_NONE);
  EXPECT_EQ(f.host.blocks, (std::vector<size_t>{32768, 7238}));
  ASSERT_EQ(f.host.output.size(), 40006u);
  EXPECT_EQ(Bytes(f.host.output.begin(), f.host.output.begin() + 40000), Bytes(40000, 1));
  EXPECT_EQ(Bytes(f.host.output.begin() + 40000, f.host.output.end()), (Bytes{0xFF, 0xFE, 0xFE, 0xFD, 0xFD, 0xFC}));
}

TEST(HuffmanLzDecoderTest, StopsOnWriteFailureCancelAndStillFlushes) {
  LzStream s;
  s.Block(0).Lit("a");
  for (int i = 0; i < 8; ++i) s.Run(16383);  // 133,121 bytes
  const Bytes packed = s.Finish();
  {
    LzFixture f;
    f.host.failWrites = true;
    EXPECT_EQ(f.Decode(packed, 133121), ERR_WRITE);
    EXPECT_EQ(f.host.counters.crc, kCrcPreset) << "no CRC for a block that was not written";
    EXPECT_LT(f.host.blocks.size(), 5u);
  }
  {
    LzFixture f;
    f.host.refuseProgress = true;
    EXPECT_EQ(f.Decode(packed, 133121), ERR_CANCELLED);
    EXPECT_EQ(f.host.progressReports, 2) << "the refused report and the final one";
    // The symbol after the refused report is still decoded; the loop test then stops.
    EXPECT_EQ(f.host.output.size(), 49921u) << "the final flush hands on what was decoded";
    EXPECT_EQ(f.host.counters.done, 49921u);
  }
  {
    LzFixture f;
    f.host.noWrite = true;
    EXPECT_EQ(f.Decode(packed, 133121), ERR_NONE);
    EXPECT_TRUE(f.host.output.empty());
    EXPECT_EQ(f.host.counters.crc, CrcOf(Bytes(133121, 'a')));
    EXPECT_EQ(f.host.counters.done, 133121u);
  }
}

// Damaged copies of every small valid stream, truncated at each byte or with one bit flipped, must
// end (without touching memory they do not own) in an error or with a CRC the driver will refuse,
// unless the damage missed every bit that matters.
TEST(HuffmanLzDecoderTest, DamagedStreamsFailCleanly) {
  LzFixture f;
  for (const StreamCase& c : ValidStreams()) {
    if (!c.small) continue;
    LzStream s;
    Expect e;
    c.build(s, e);
    const Bytes good = s.Finish();
    const uint32_t wantCrc = CrcOf(e.out);
    auto check = [&](const Bytes& damaged, const std::string& what) {
      const ErrorCode error = f.Decode(damaged, e.out.size(), c.dictionary);
      const bool detected = error != ERR_NONE || f.host.counters.crc != wantCrc;
      EXPECT_TRUE(detected || f.host.output == e.out) << c.name << ", " << what;
    };
    for (size_t n = 0; n < good.size(); ++n)
      check(Bytes(good.begin(), good.begin() + n), "cut at " + std::to_string(n));
    for (size_t bit = 0; bit < good.size() * 8; ++bit) {
      Bytes damaged = good;
      damaged[bit / 8] ^= uint8_t(1 << (bit % 8));
      check(damaged, "bit " + std::to_string(bit));
    }
  }
}

}  // namespace
}  // namespace kvr
