// Method 7 through the archive writer and the engine's extraction driver: solid and non-solid archives
// of several entries, and a damaged archive that must fail with an error code.
#include <filesystem>

#include "archiver/lz/range_lz_encoder.h"
#include "engine_fixture.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// Words(): each seed gives its own deterministic word stream. The assignment inside the index
// advances x before every pick.
std::string Words(size_t n, uint32_t x) {
  static const char* words[] = {"entry ", "solid ", "model ", "range ", "the ", "of ", "window\n"};
  std::string s;
  while (s.size() < n) s += words[((x = x * 1103515245u + 12345u) >> 16) % 7];
  s.resize(n);
  return s;
}

class RangeLzArchiveTest : public EngineTest {
 protected:
  // Writes every entry with method 7 and dictionary code 3. The encoder is local and outlives
  // Finish.
  void Write(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries, bool solid) {
    RangeLzEncoder encoder;
    WriterOptions writerOptions;
    writerOptions.solid = solid;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(path, writerOptions), ERR_NONE);
    writer.RegisterEncoder(RangeLzEncoder::kMethod, &encoder);
    EntryWriteOptions entryOptions;
    entryOptions.method = RangeLzEncoder::kMethod;
    entryOptions.dictionaryCode = 3;
    for (const auto& [name, data] : entries) {
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
      ASSERT_EQ(writer.AddData(bytes, name, EntryMetadata{}, entryOptions), ERR_NONE) << writer.ErrorText();
    }
    ASSERT_EQ(writer.Finish(), ERR_NONE);
  }
};

TEST_F(RangeLzArchiveTest, SolidAndSeparateEntriesExtract) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"a", Words(90000, 1)}, {"b", Words(60000, 1)}, {"empty", ""}, {"c", Words(300000, 5)}};
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid);
    fs::remove_all(dir / "out");
    Write(dir / "m7.kvr", entries, solid);
    // Resets results left by the previous loop round before extracting again.
    recorder = Recorder{};
    ASSERT_EQ(Extract(dir / "m7.kvr"), ERR_NONE);
    for (const auto& [name, data] : entries) EXPECT_TRUE(ReadWholeFile(Out(name)) == data) << name;
  }
}

TEST_F(RangeLzArchiveTest, DamagedArchiveFails) {
  Write(dir / "good.kvr", {{"a", Words(100000, 3)}}, false);
  const std::string good = ReadWholeFile(dir / "good.kvr");
  // Assumes the file header here is also 36 bytes, as in the method 1-4 test.
  const size_t dataStart = 25 + 36;  // behind the main header and the file header
  for (size_t i = 0; i < 20; ++i) {
    std::string damaged = good;
    // Same 7919 stride as there, but 20 flips; any outcome except ERR_BAD_DATA or ERR_CRC fails.
    const size_t at = dataStart + (i * 7919) % (good.size() - dataStart);
    damaged[at] = char(damaged[at] ^ (1 << (i % 8)));
    WriteWholeFile(dir / "bad.kvr", damaged);
    recorder = Recorder{};
    const ErrorCode result = Extract(dir / "bad.kvr");
    EXPECT_TRUE(result == ERR_BAD_DATA || result == ERR_CRC) << "flip at " << at << " gave " << result;
  }
}

}  // namespace
}  // namespace kvr::test
