// Files packed from disk as they are read: every method through scratch files (a tiny memory bound
// for packed data), solid, encrypted and split into volumes, read back by the engine; the early store
// of data that does not shrink; and files that fail or change while they are being packed.
#include <filesystem>
#include <cmath>
#include <fstream>
#include <functional>
#include <utility>

#include "archiver/lz/huffman_lz_encoder.h"
#include "archiver/lz/range_lz_encoder.h"
#include "archiver/multimedia/method5_encoder.h"
#include "archiver/password_ciphers.h"
#include "archiver/ppm/method6_encoder.h"
#include "engine_fixture.h"
#include "support/wave_builder.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

std::string Text(size_t n, uint32_t x) {
  static const char* words[] = {"stream ", "chunk ", "window ", "scratch ", "the ", "of ", "entry\n"};
  std::string s;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += words[(x >> 16) % 7];
  }
  s.resize(n);
  return s;
}

std::string Noise(size_t n, uint32_t x) {
  std::string s(n, '\0');
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 24);
  }
  return s;
}

// Every encoder of the archiver, registered on one writer.
struct Encoders {
  HuffmanLzEncoder huffman{HuffmanLzOptions{}};
  RangeLzEncoder range{RangeLzOptions{3, {}}};
  Method6Encoder ppm{PpmEncoderOptions{6, 4}};
  Method5Encoder audio;

  void Register(ArchiveWriter& writer) {
    RegisterHuffmanLzEncoder(writer, huffman);
    writer.RegisterEncoder(RangeLzEncoder::kMethod, &range);
    RegisterMethod6Encoder(writer, ppm);
    writer.RegisterEncoder(Method5Encoder::kMethod, &audio);
  }
};

// Counts the bytes read, and calls an armed action once, as soon as the next entry's reads begin.
class ReadTrigger final : public WriteProgress {
 public:
  void Arm(std::function<void()> act) { act_ = std::move(act); }
  void EntryStarted(std::string_view, uint64_t) override {}
  void InputRead(uint64_t bytes) override {
    total += bytes;
    if (act_) std::exchange(act_, nullptr)();
  }
  uint64_t total = 0;

 private:
  std::function<void()> act_;
};

class StreamPackTest : public EngineTest {
 protected:
  std::string Input(const std::string& name, const std::string& data) {
    fs::create_directories(dir / "in");
    const std::string path = dir / ("in/" + name);
    WriteWholeFile(path, data);
    return path;
  }
};

TEST_F(StreamPackTest, EveryMethodRoundTripsThroughScratchFiles) {
  struct Case {
    const char* what;
    uint8_t method;
    bool solid;
    EntryCipherKind cipher;  // Aes128 or Aes256; encrypted when `encrypted`
    bool encrypted;
    uint64_t volumeSize;
    uint8_t filterHeader;
  };
  const Case cases[] = {
      {"method 1", 1, false, EntryCipherKind::Aes256, false, 0, 0},
      {"method 3, solid, automatic filters", 3, true, EntryCipherKind::Aes256, false, 0, 1},
      {"method 4, encrypted, volumes", 4, false, EntryCipherKind::Aes256, true, 60000, 1},
      {"method 5", 5, false, EntryCipherKind::Aes256, false, 0, 0},
      {"method 6, solid, encrypted", 6, true, EntryCipherKind::Aes128, true, 0, 0},
      {"method 7, solid volumes", 7, true, EntryCipherKind::Aes256, false, 50000, 1},
      {"stored, encrypted", 0, false, EntryCipherKind::Aes128, true, 0, 0},
  };
  const auto wave = WaveFile(2, 16, 60000, [](size_t i, uint32_t c) { return 9000.0 * std::sin(double(i) * (c + 1) * 0.02); });
  const std::vector<std::pair<std::string, std::string>> files = {
      {"text.txt", Text(300000, 1)}, {"noise.bin", Noise(40000, 2)}, {"sound.wav", wave},
      {"text2.txt", Text(90000, 1)}, {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "set");
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "set");
    Encoders encoders;
    AesEntryEncryptor aes(c.cipher, "pass");
    WriterOptions writerOptions;
    writerOptions.solid = c.solid;
    writerOptions.volumeSize = c.volumeSize;
    writerOptions.packedMemory = 4096;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(dir / "set/s.kvr", writerOptions), ERR_NONE);
    encoders.Register(writer);
    EntryWriteOptions entry;
    entry.method = c.method;
    entry.dictionaryCode = 2;
    entry.filterHeader = c.filterHeader;
    if (c.encrypted) entry.encryptor = &aes;
    for (const auto& [name, data] : files)
      ASSERT_EQ(writer.AddFile(Input(name, data), name, entry), ERR_NONE) << writer.ErrorText();
    ASSERT_EQ(writer.Finish(), ERR_NONE) << writer.ErrorText();
    recorder = Recorder{};
    recorder.filePasswords = {"pass"};
    ASSERT_EQ(Extract(dir / "set/s.kvr"), ERR_NONE);
    for (const auto& [name, data] : files) EXPECT_TRUE(ReadWholeFile(Out(name)) == data) << name;
  }
}

TEST_F(StreamPackTest, DataThatDoesNotShrinkIsStoredEarly) {
  // Noise, then zeros: packed whole it would shrink (and stay packed), so only a decision taken on
  // its first megabytes stores it.
  const std::string noise = Noise(8 << 20, 3) + std::string(4 << 20, '\0');
  const std::string input = Input("noise.bin", noise);
  for (uint8_t method : {1, 6}) {
    SCOPED_TRACE(int(method));
    fs::remove_all(dir / "out");
    Encoders encoders;
    WriterOptions writerOptions;
    writerOptions.storeIncompressible = true;
    ReadTrigger reads;
    writerOptions.progress = &reads;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(dir / "n.kvr", writerOptions), ERR_NONE);
    encoders.Register(writer);
    EntryWriteOptions entry;
    entry.method = method;
    entry.dictionaryCode = 7;
    ASSERT_EQ(writer.AddFile(input, "noise.bin", entry), ERR_NONE) << writer.ErrorText();
    EXPECT_EQ(reads.total, noise.size());  // every byte is told once, though some are read twice
    ASSERT_EQ(writer.Finish(), ERR_NONE);
    std::vector<FileEntry> entries;
    ASSERT_EQ(List(dir / "n.kvr", entries), ERR_NONE);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].method, 0u);
    EXPECT_EQ(entries[0].packedSize, noise.size());
    ASSERT_EQ(Extract(dir / "n.kvr"), ERR_NONE);
    EXPECT_TRUE(ReadWholeFile(Out("noise.bin")) == noise);
  }
}

// A file that shrinks while it is packed is refused without harm to the archive; one that grows is
// packed as it was when packing began. In a solid archive the entry after a refused one starts afresh
// (the encoder had already taken in part of the refused file).
TEST_F(StreamPackTest, FilesChangingWhilePackedNeverMakeABrokenEntry) {
  for (uint8_t method : {2, 6, 7}) {
    for (bool solid : {false, true}) {
      SCOPED_TRACE(std::to_string(method) + (solid ? " solid" : ""));
      fs::remove_all(dir / "out");
      const std::string big = Text(10 << 20, 5), small = Text(200000, 6), tail = Text(300000, 7);
      const std::string shrinking = Input("shrinking", big), growing = Input("growing", small);
      const std::string before = Input("before", small), after = Input("after", tail);
      Encoders encoders;
      ReadTrigger reads;
      WriterOptions writerOptions;
      writerOptions.solid = solid;
      writerOptions.progress = &reads;
      ArchiveWriter writer;
      ASSERT_EQ(writer.Create(dir / "c.kvr", writerOptions), ERR_NONE);
      encoders.Register(writer);
      EntryWriteOptions entry;
      entry.method = method;
      entry.dictionaryCode = 5;
      ASSERT_EQ(writer.AddFile(before, "before", entry), ERR_NONE);
      reads.Arm([&] { fs::resize_file(shrinking, 1 << 20); });
      EXPECT_EQ(writer.AddFile(shrinking, "shrinking", entry), ERR_FILE_ACCESS);
      EXPECT_NE(writer.InputErrorText().find("changed"), std::string::npos) << writer.InputErrorText();
      EXPECT_EQ(writer.Error(), ERR_NONE);
      reads.Arm([&] { std::ofstream(growing, std::ios::app) << "more"; });
      ASSERT_EQ(writer.AddFile(growing, "growing", entry), ERR_NONE);
      ASSERT_EQ(writer.AddFile(after, "after", entry), ERR_NONE) << writer.ErrorText();
      ASSERT_EQ(writer.Finish(), ERR_NONE);
      recorder = Recorder{};
      ASSERT_EQ(Extract(dir / "c.kvr"), ERR_NONE);
      EXPECT_TRUE(ReadWholeFile(Out("before")) == small);
      EXPECT_TRUE(ReadWholeFile(Out("growing")) == small);
      EXPECT_TRUE(ReadWholeFile(Out("after")) == tail);
      EXPECT_FALSE(fs::exists(Out("shrinking")));
    }
  }
}

}  // namespace
}  // namespace kvr::test
