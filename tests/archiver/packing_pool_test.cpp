// Packing entries on several threads: the archive (every volume of it) must be byte for byte the one
// a single thread writes, for every method, with entry encryption, volumes, empty and incompressible
// files and a source that cannot be read; outcomes and progress reach the caller on its own thread,
// in order; a failure stops the run; a slow entry at the front holds back only a bounded number.
#include "archiver/packing_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archiver/lz/huffman_lz_encoder.h"
#include "archiver/lz/range_lz_encoder.h"
#include "archiver/multimedia/method5_encoder.h"
#include "archiver/password_ciphers.h"
#include "archiver/ppm/method6_encoder.h"
#include "format/methods.h"
#include "support/temp_dir.h"
#include "support/wave_builder.h"

namespace kvr {
namespace {

using test::TempDir;
constexpr unsigned kThreads = 3;

std::string Text(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "entry ", "volume ", "header ", "stream ", "thread\n"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return text;
}

std::string Noise(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Placement {
  size_t index;
  ErrorCode code;
  std::string inputError;
  bool operator==(const Placement&) const = default;
};

// Records progress, and that it is only ever told on the thread that made it.
class RecordingProgress final : public WriteProgress {
 public:
  void EntryStarted(std::string_view name, uint64_t) override {
    Check();
    names.emplace_back(name);
  }
  void InputRead(uint64_t bytes) override {
    Check();
    read += bytes;
  }
  std::vector<std::string> names;
  uint64_t read = 0;
  bool otherThread = false;

 private:
  void Check() { otherThread |= std::this_thread::get_id() != owner_; }
  std::thread::id owner_ = std::this_thread::get_id();
};

// One set of encoders as the tool registers them, with small windows so that the test stays quick.
struct Encoders {
  Encoders()
      : lz(CreateHuffmanLzEncoder(HuffmanLzOptions{0, LzFilterChoice{true}})),
        ppm(PpmEncoderOptions{6, 8}),
        range(RangeLzOptions{3, LzFilterChoice{true}}) {}
  void Attach(ArchiveWriter& writer) {
    RegisterHuffmanLzEncoder(writer, *lz);
    writer.RegisterEncoder(Method5Encoder::kMethod, &audio);
    RegisterMethod6Encoder(writer, ppm);
    writer.RegisterEncoder(RangeLzEncoder::kMethod, &range);
  }
  std::unique_ptr<HuffmanLzEncoder> lz;
  Method5Encoder audio;
  Method6Encoder ppm;
  RangeLzEncoder range;
};

struct Source {
  std::string name;
  bool folder = false;
  bool audio = false;
};

class PackingPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    std::filesystem::create_directories(dir_ / "in/d");
    test::WriteWholeFile(dir_ / "in/d/a.txt", Text(60'000, 1));
    test::WriteWholeFile(dir_ / "in/d/empty", "");
    test::WriteWholeFile(dir_ / "in/d/noise.bin", Noise(200'000));  // does not shrink: stored
    test::WriteWholeFile(dir_ / "in/d/b.txt", Text(150'000, 2));      // past the memory bound: spilled
    test::WriteWholeFile(dir_ / "in/tone.wav", test::WaveFile(2, 16, 40'000, test::SoundSource(test::Sound::Tone)));
    test::WriteWholeFile(dir_ / "in/c.txt", Text(30'000, 3));
  }

  // "missing" is gone by the time it is packed, as a file deleted after the folder walk.
  std::vector<Source> Sources() const {
    return {{"d", true},  {"d/a.txt"}, {"d/empty"},     {"d/missing"},
            {"d/noise.bin"}, {"d/b.txt"}, {"tone.wav", false, true}, {"c.txt"}};
  }

  struct Written {
    ErrorCode code = ERR_NONE;
    std::vector<std::string> volumes;  // their bytes
    std::vector<Placement> placed;
    RecordingProgress progress;
  };

  // Writes the sources in order with `threads` packing threads.
  void Write(unsigned threads, const EntryWriteOptions& options, WriterOptions writerOptions, Written& out,
             const std::vector<Source>& sources) {
    const std::string archive = dir_ / ("out" + std::to_string(threads) + ".kvr");
    writerOptions.progress = &out.progress;
    writerOptions.packedMemory = 64 * 1024;
    writerOptions.fileTimes = writerOptions.permissions = writerOptions.storeIncompressible = true;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(archive, writerOptions), ERR_NONE);
    Encoders encoders;
    encoders.Attach(writer);
    EntryWriteOptions audio = options;
    audio.method = Method5Encoder::kMethod;
    audio.dictionaryCode = audio.filterHeader = 0;
    {
      PackingPool pool(writer, threads, [&](size_t index, ErrorCode code, const std::string& inputError) {
        out.placed.push_back({index, code, inputError});
      });
      EXPECT_EQ(pool.Threads(), threads > 1 && !writerOptions.solid ? threads : 0u);
      for (const Source& source : sources) {
        const std::string path = dir_ / ("in/" + source.name);
        if (source.folder) {
          EntryMetadata info;
          ASSERT_TRUE(ReadEntryMetadata(path.c_str(), info));
          out.code = pool.AddDirectory(source.name, info);
        } else {
          out.code = pool.AddFile(path, source.name, source.audio ? audio : options);
        }
        if (out.code != ERR_NONE) return;
      }
      out.code = pool.Finish();
    }
    if (out.code == ERR_NONE) out.code = writer.Finish();
    for (const std::string& volume : writer.VolumePaths()) out.volumes.push_back(ReadAll(volume));
  }

  TempDir dir_;
};

TEST_F(PackingPoolTest, ArchiveIsTheSingleThreadOne) {
  AesEntryEncryptor aes128(EntryCipherKind::Aes128, "secret");
  AesEntryEncryptor aes256(EntryCipherKind::Aes256, "secret");
  const struct {
    const char* name;
    uint8_t method;
    uint8_t dictionaryCode;
    EntryEncryptor* encryptor;
    uint64_t volumeSize;
    bool solid;
  } rows[] = {
      {"stored", method::kStored, 0, nullptr, 0, false},
      {"stored, encrypted", method::kStored, 0, &aes128, 0, false},
      {"method 1", 1, 2, nullptr, 0, false},
      {"method 2, in volumes", 2, 2, nullptr, 100'000, false},
      {"method 3, encrypted", 3, 2, &aes256, 0, false},
      {"method 4", 4, 2, nullptr, 0, false},
      {"method 6, encrypted, in volumes", method::kPpm, 0, &aes128, 80'000, false},
      {"method 7", method::kRangeLz, 2, nullptr, 0, false},
      {"method 7, encrypted, in volumes", method::kRangeLz, 2, &aes256, 120'000, false},
      {"method 1, solid: one thread", 1, 2, nullptr, 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EntryWriteOptions options;
    options.method = row.method;
    options.dictionaryCode = row.dictionaryCode;
    options.filterHeader = row.method != method::kStored && row.method != method::kPpm;
    options.encryptor = row.encryptor;
    WriterOptions writerOptions;
    writerOptions.volumeSize = row.volumeSize;
    writerOptions.solid = row.solid;
    Written one, several;
    Write(1, options, writerOptions, one, Sources());
    Write(kThreads, options, writerOptions, several, Sources());
    ASSERT_EQ(one.code, ERR_NONE);
    ASSERT_EQ(several.code, ERR_NONE);
    EXPECT_EQ(several.volumes.size(), one.volumes.size());
    EXPECT_TRUE(several.volumes == one.volumes);
    EXPECT_EQ(one.volumes.size() > 1, row.volumeSize != 0);
    // Every entry reported once, in order; the missing file left out with the system's reason.
    ASSERT_EQ(several.placed, one.placed);
    ASSERT_EQ(one.placed.size(), Sources().size());
    for (size_t i = 0; i < one.placed.size(); ++i) {
      EXPECT_EQ(one.placed[i].index, i);
      EXPECT_EQ(one.placed[i].code, i == 3 ? ERR_FILE_ACCESS : ERR_NONE);
    }
    EXPECT_NE(one.placed[3].inputError.find("missing': No such file"), std::string::npos) << one.placed[3].inputError;
    // Progress: every entry and every byte, told on the writer's thread.
    EXPECT_FALSE(several.progress.otherThread);
    EXPECT_EQ(several.progress.read, one.progress.read);
    std::sort(several.progress.names.begin(), several.progress.names.end());
    std::sort(one.progress.names.begin(), one.progress.names.end());
    EXPECT_EQ(several.progress.names, one.progress.names);
  }
}

// An entry the writer cannot take ends the run in its turn: the ones before it are placed, none after.
TEST_F(PackingPoolTest, FailureStopsTheRunInOrder) {
  EntryWriteOptions options;
  options.method = 1;
  options.dictionaryCode = 2;
  EntryWriteOptions bad = options;
  bad.dictionaryCode = 16;
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(dir_ / "bad.kvr", {}), ERR_NONE);
  Encoders encoders;
  encoders.Attach(writer);
  std::vector<Placement> placed;
  ErrorCode code = ERR_NONE;
  {
    PackingPool pool(writer, kThreads, [&](size_t index, ErrorCode result, const std::string& inputError) {
      placed.push_back({index, result, inputError});
    });
    const char* const names[] = {"d/a.txt", "d/b.txt", "c.txt", "d/noise.bin", "d/a.txt"};
    for (size_t i = 0; i < std::size(names) && code == ERR_NONE; ++i)
      code = pool.AddFile(dir_ / ("in/" + std::string(names[i])), names[i], i == 2 ? bad : options);
    if (code == ERR_NONE) code = pool.Finish();
  }
  EXPECT_EQ(code, ERR_BAD_PARAMETER);
  EXPECT_EQ(writer.Error(), ERR_BAD_PARAMETER);
  EXPECT_NE(writer.ErrorText().find("above 15"), std::string::npos) << writer.ErrorText();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].code, ERR_NONE);
  EXPECT_EQ(placed[1].code, ERR_NONE);
  EXPECT_EQ(placed[2].code, ERR_BAD_PARAMETER);
}

// Stands in for a real encoder: stores the bytes, taking its time over the first (large) entry, and
// counts entries packed but not yet placed.
class SlowHeadEncoder final : public MethodEncoder {
 public:
  explicit SlowHeadEncoder(std::atomic<int>& waiting) : waiting_(waiting) {}
  ErrorCode EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) override {
    std::vector<uint8_t> bytes(size_t(request.size));
    if (!input.Read(bytes)) return ERR_FILE_ACCESS;
    if (request.size > kLarge) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!output.Write(bytes)) return ERR_WRITE;
    ++waiting_;
    return ERR_NONE;
  }
  std::unique_ptr<MethodEncoder> Fresh() const override { return std::make_unique<SlowHeadEncoder>(waiting_); }
  static constexpr uint64_t kLarge = 100'000;

 private:
  std::atomic<int>& waiting_;
};

TEST_F(PackingPoolTest, EntriesWaitingForTheirTurnAreBounded) {
  std::atomic<int> waiting = 0;
  SlowHeadEncoder encoder(waiting);
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(dir_ / "slow.kvr", {}), ERR_NONE);
  writer.RegisterEncoder(1, &encoder);
  EntryWriteOptions options;
  options.method = 1;
  int most = 0;
  size_t placed = 0;
  {
    PackingPool pool(writer, kThreads, [&](size_t, ErrorCode code, const std::string&) {
      EXPECT_EQ(code, ERR_NONE);
      most = std::max(most, waiting.load());
      --waiting;
      ++placed;
    });
    ASSERT_EQ(pool.AddFile(dir_ / "in/d/a.txt", "head", options), ERR_NONE);
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(pool.AddFile(dir_ / "in/c.txt", "small" + std::to_string(i), options), ERR_NONE);
    ASSERT_EQ(pool.Finish(), ERR_NONE);
  }
  EXPECT_EQ(placed, 41u);
  EXPECT_LE(most, int(kThreads * PackingPool::kEntriesPerThread));
  EXPECT_EQ(writer.Finish(), ERR_NONE);
}

// A stored file is read twice: once for its CRC while packing, once when its bytes are copied into
// place. A file rewritten in between must fail the archive, not leave an entry that fails its CRC.
// The first entry's encoder waits until the second (which does not shrink, so it is stored) has been
// packed, then rewrites that file with other bytes of the same size.
class RewritingEncoder final : public MethodEncoder {
 public:
  RewritingEncoder(std::atomic<bool>& packed, std::string victim) : packed_(packed), victim_(std::move(victim)) {}
  ErrorCode EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) override {
    std::vector<uint8_t> bytes(size_t(request.size));
    if (!input.Read(bytes)) return ERR_FILE_ACCESS;
    if (request.size > kHead) {
      for (int i = 0; i < 1000 && !packed_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its CRC pass ends meanwhile
      test::WriteWholeFile(victim_, Noise(size_t(std::filesystem::file_size(victim_))));
    }
    bytes.push_back(0);  // one byte more than the input: never pays, so small entries are stored
    if (!output.Write(bytes)) return ERR_WRITE;
    if (request.size <= kHead) packed_ = true;
    return ERR_NONE;
  }
  std::unique_ptr<MethodEncoder> Fresh() const override { return std::make_unique<RewritingEncoder>(packed_, victim_); }
  static constexpr uint64_t kHead = 100'000;

 private:
  std::atomic<bool>& packed_;
  std::string victim_;
};

TEST_F(PackingPoolTest, StoredFileChangedBeforeItIsPlacedFailsTheArchive) {
  std::atomic<bool> packed = false;
  const std::string victim = dir_ / "in/c.txt";
  RewritingEncoder encoder(packed, victim);
  ArchiveWriter writer;
  WriterOptions writerOptions;
  writerOptions.storeIncompressible = true;
  ASSERT_EQ(writer.Create(dir_ / "changed.kvr", writerOptions), ERR_NONE);
  writer.RegisterEncoder(1, &encoder);
  EntryWriteOptions options;
  options.method = 1;
  ErrorCode code = ERR_NONE;
  {
    PackingPool pool(writer, kThreads, [](size_t, ErrorCode, const std::string&) {});
    code = pool.AddFile(dir_ / "in/d/b.txt", "head", options);
    if (code == ERR_NONE) code = pool.AddFile(victim, "stored", options);
    if (code == ERR_NONE) code = pool.Finish();
  }
  ASSERT_TRUE(packed);
  EXPECT_EQ(code, ERR_FILE_ACCESS);
  EXPECT_NE(writer.ErrorText().find("changed while it was being copied"), std::string::npos) << writer.ErrorText();
}

}  // namespace
}  // namespace kvr
