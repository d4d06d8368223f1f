// Method 7 through the archiver's encoder and back through the decoder: every level, window sizes
// smaller than the data (so distances reach the window's limit and the window wraps), solid runs that
// carry the models across entries, and entries with filter headers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "archiver/lz/range_lz_encoder.h"
#include "codec/lz/range_lz_decoder.h"
#include "codec_test_support.h"

namespace kvr {
namespace {

using test::CrcOf;
using test::FakeHost;
using Bytes = std::vector<uint8_t>;

Bytes Text(size_t n, uint32_t seed = 7) {
  static const char* words[] = {"range ", "coded ", "window ", "literal ", "the ", "of ", "match\n",
                                "repeat ", "distance ", "model, ", "slot ", "state "};
  Bytes s;
  while (s.size() < n) {
    seed = seed * 1103515245u + 12345u;
    for (const char* w = words[(seed >> 16) % 12]; *w; ++w) s.push_back(uint8_t(*w));
  }
  s.resize(n);
  return s;
}

Bytes Random(size_t n, uint32_t seed) {
  Bytes s(n);
  for (uint8_t& b : s) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  return s;
}

Bytes ThisProgram(size_t limit) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  Bytes s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  s.resize(std::min(s.size(), limit));
  return s;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Pipe {
  explicit Pipe(unsigned level, const std::string& filter = "none") : decoder(host) {
    RangeLzOptions options;
    options.level = level;
    options.filter = *ParseLzFilterChoice(filter);
    encoder = std::make_unique<RangeLzEncoder>(options);
  }
  // Encodes and decodes one entry; true when the output and CRC match.
  bool Entry(const Bytes& data, uint8_t dictionaryCode, bool solid, bool filterHeader = false) {
    Bytes packed;
    const EncodeRequest request{7, dictionaryCode, uint8_t(filterHeader ? 1 : 0), solid};
    if (encoder->Encode(request, data, packed) != ERR_NONE) return false;
    host.BeginEntry(packed, data.size());
    host.error = ERR_NONE;
    decoder.DecodeEntry(DecodeParameters{7, request.filterHeader, solid ? 4u : 0u, 32768u << dictionaryCode});
    lastPacked = packed.size();
    return host.error == ERR_NONE && host.output == data && host.counters.crc == CrcOf(data);
  }
  FakeHost host;
  RangeLzDecoder decoder;
  std::unique_ptr<RangeLzEncoder> encoder;
  size_t lastPacked = 0;
};

TEST(RangeLzRoundTripTest, EveryLevelOnAVariedCorpus) {
  const Bytes mixed = Concat({Text(20000), Random(5000, 3), Bytes(9000, 'z'), Text(30000, 9), ThisProgram(60000)});
  for (unsigned level = 1; level <= 9; ++level) {
    Pipe pipe(level);
    EXPECT_TRUE(pipe.Entry(mixed, 0, false)) << "level " << level;
    EXPECT_TRUE(pipe.Entry(Bytes{}, 0, false)) << "empty, level " << level;
    EXPECT_TRUE(pipe.Entry(Bytes{'x'}, 0, false)) << "one byte, level " << level;
  }
}

TEST(RangeLzRoundTripTest, WindowsSmallerAndLargerThanTheData) {
  const Bytes data = Concat({Text(150000), Random(40000, 5), Text(150000, 11)});
  for (uint8_t code : {0, 1, 5, 10}) {
    Pipe pipe(6);
    EXPECT_TRUE(pipe.Entry(data, code, false)) << "dictionary code " << int(code);
  }
}

TEST(RangeLzRoundTripTest, SolidRunCarriesModelsAndWindow) {
  Pipe pipe(7);
  const Bytes parts[] = {Text(40000, 1), Text(30000, 1), Bytes{}, Random(3000, 4), Text(50000, 2)};
  size_t solidBytes = 0;
  for (size_t i = 0; i < std::size(parts); ++i) {
    EXPECT_TRUE(pipe.Entry(parts[i], 2, i != 0)) << "entry " << i;
    if (i == 1) solidBytes = pipe.lastPacked;
  }
  // The repeated text costs far less than it did as the first entry.
  Pipe fresh(7);
  ASSERT_TRUE(fresh.Entry(parts[1], 2, false));
  EXPECT_LT(solidBytes * 10, fresh.lastPacked);
}

TEST(RangeLzRoundTripTest, EntryLongerThanTheEncodersChunk) {
  // The encoder takes entries in chunks of a few MiB; the second copy, which spans the seam between
  // two chunks, must still be found whole by the tree of the default level.
  const Bytes half = Concat({Text(2500000, 3), Random(100000, 8)});
  Pipe pipe(7);
  EXPECT_TRUE(pipe.Entry(Concat({half, half}), 8, false));
  EXPECT_LT(pipe.lastPacked, half.size() / 6);
}

TEST(RangeLzRoundTripTest, FilteredEntries) {
  struct Case {
    const char* filter;
    Bytes data;
    uint8_t dictionaryCode;
  } cases[] = {
      {"x86", ThisProgram(300000), 0},
      // A window large enough for the decoder to hand on parts of a block before it ends, and
      // smaller than the data, so that a block also ends where the window wraps.
      {"x86", ThisProgram(1500000), 5},
      {"delta:0,2", Random(20000, 9), 0},
      {"auto", Text(70000), 0},
  };
  for (const Case& c : cases) {
    Pipe pipe(5, c.filter);
    EXPECT_TRUE(pipe.Entry(c.data, c.dictionaryCode, false, true)) << c.filter;
  }
}

}  // namespace
}  // namespace kvr
