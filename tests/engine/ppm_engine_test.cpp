// Method 6 through the engine: entries dispatched to the PPM decoder, a damaged entry reported as a
// CRC error, and the entries after it (each starting a new model) tested normally.
#include <string>
#include <vector>

#include "archiver/ppm/method6_encoder.h"
#include "engine_fixture.h"

namespace kvr::test {
namespace {

std::string Packed(const std::string& text) {
  Method6Encoder encoder(PpmEncoderOptions{8, 2});
  EncodeRequest request;
  request.method = 6;
  std::vector<uint8_t> packed;
  EXPECT_EQ(encoder.Encode(request, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), packed),
            ERR_NONE);
  return std::string(packed.begin(), packed.end());
}

std::string Lines(int n, const char* word) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(word) + " line " + std::to_string(i * 7 % 13) + "\n";
  return s;
}

class PpmEngineTest : public EngineTest {};

TEST_F(PpmEngineTest, DamagedEntryFailsAsCrcErrorAndLaterEntriesDecode) {
  const std::string one = Lines(3000, "first");
  const std::string two = Lines(3000, "second");
  const std::string three = Lines(3000, "third");
  std::string damaged = Packed(two);
  for (size_t i = 40; i < damaged.size(); i += 97) damaged[i] = char(damaged[i] ^ 0x5A);
  RawArchive raw;
  raw.Main();
  for (const auto& [name, text, packed] : {std::tuple{"one.txt", one, Packed(one)},
                                           std::tuple{"two.txt", two, damaged},
                                           std::tuple{"three.txt", three, Packed(three)}}) {
    raw.FileWithData({.name = name,
                      .data = packed,
                      .method = 6,
                      .crc = CrcOf(text),
                      .useCrc = true,
                      .unpackedSize = text.size()});
  }
  options.continueOnErrors = 1;  // report the failed entry and go on, as `kvr t` does
  Extract(Archive(raw));
  ASSERT_EQ(recorder.done.size(), 3u);
  EXPECT_EQ(recorder.done[0].result, ERR_NONE);
  EXPECT_EQ(recorder.done[1].result, ERR_CRC);
  EXPECT_EQ(recorder.done[2].result, ERR_NONE);
  EXPECT_TRUE(ReadWholeFile(Out("one.txt")) == one);
  EXPECT_TRUE(ReadWholeFile(Out("three.txt")) == three);
}

}  // namespace
}  // namespace kvr::test
