// Method 5 through the archive writer and the engine: WAVE entries beside LZ entries, solid or not,
// extract byte for byte (the entry CRC covers the parameter header), list with the file's size, and
// damaged archives fail as invalid data or with a CRC error unless the damage changed nothing.
#include <filesystem>

#include "archiver/lz/huffman_lz_encoder.h"
#include "archiver/multimedia/method5_encoder.h"
#include "engine_fixture.h"
#include "support/wave_builder.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

struct Item {
  const char* name;
  std::string data;
  uint8_t method;
};

std::vector<Item> Items() {
  return {
      {"stereo.wav", WaveFile(2, 16, 12000, SoundSource(Sound::Speech), true), 5},
      {"notes.txt", std::string(20000, 'n') + "end", 4},
      {"mono8.wav", WaveFile(1, 8, 9000, SoundSource(Sound::Tone)), 5},
      {"surround.wav", WaveFile(6, 16, 5000, SoundSource(Sound::Tone), false, "trailer"), 5},
      {"more.txt", std::string(30000, 'm'), 4},
  };
}

class Method5RoundTripTest : public EngineTest {
 protected:
  void Write(const std::string& archive, bool solid) {
    auto lz = CreateHuffmanLzEncoder();
    Method5Encoder audio;
    WriterOptions writerOptions;
    writerOptions.solid = solid;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(archive, writerOptions), ERR_NONE);
    RegisterHuffmanLzEncoder(writer, *lz);
    writer.RegisterEncoder(Method5Encoder::kMethod, &audio);
    for (const Item& item : Items()) {
      EntryWriteOptions entryOptions;
      entryOptions.method = item.method;
      entryOptions.dictionaryCode = 2;
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(item.data.data()), item.data.size());
      ASSERT_EQ(writer.AddData(bytes, item.name, EntryMetadata{}, entryOptions), ERR_NONE) << writer.ErrorText();
    }
    ASSERT_EQ(writer.Finish(), ERR_NONE);
  }
};

TEST_F(Method5RoundTripTest, AudioBesideLzEntriesSolidOrNot) {
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid);
    fs::remove_all(dir / "out");
    Write(dir / "a.kvr", solid);
    std::vector<FileEntry> entries;
    ASSERT_EQ(List(dir / "a.kvr", entries), ERR_NONE);
    ASSERT_EQ(entries.size(), Items().size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].method, Items()[i].method);
      EXPECT_EQ(entries[i].unpackedSize, Items()[i].data.size());
    }
    ASSERT_EQ(Extract(dir / "a.kvr"), ERR_NONE);
    for (const Item& item : Items()) EXPECT_TRUE(ReadWholeFile(Out(item.name)) == item.data) << item.name;
  }
}

TEST_F(Method5RoundTripTest, DamagedAudioFailsCleanly) {
  Write(dir / "good.kvr", false);
  const std::string good = ReadWholeFile(dir / "good.kvr");
  std::vector<FileEntry> entries;
  ASSERT_EQ(List(dir / "good.kvr", entries), ERR_NONE);
  // Flips inside the first entry's packed data (behind the main header and its file header), short of
  // its last word, whose padding bits are never read.
  const size_t audioStart = 25 + 40;
  const size_t audioBytes = size_t(entries[0].packedSize) - 4;
  for (size_t i = 0; i < 40; ++i) {
    std::string damaged = good;
    const size_t at = audioStart + (i * 7919) % audioBytes;
    damaged[at] = char(damaged[at] ^ (1 << (i % 8)));
    const ErrorCode result = ExtractBytes(damaged);
    // The sign bit of a zero residual is the one bit whose flip changes nothing.
    const bool harmless = result == ERR_NONE && ReadWholeFile(Out("stereo.wav")) == Items()[0].data;
    EXPECT_TRUE(result == ERR_BAD_DATA || result == ERR_CRC || harmless) << "flip at " << at << " gave " << result;
  }
  for (size_t cut : {audioStart + 5, audioStart + 3000, good.size() / 2}) {
    const ErrorCode result = ExtractBytes(good.substr(0, cut));
    EXPECT_TRUE(result == ERR_BAD_DATA || result == ERR_CRC) << "cut at " << cut << " gave " << result;
  }
}

}  // namespace
}  // namespace kvr::test
