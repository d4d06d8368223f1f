// Methods 1-4 end to end: the archive writer's encoder and the engine's decoder were written apart,
// so every entry here that extracts byte-exactly is one reading of the format confirmed by the other.
#include <filesystem>
#include <fstream>

#include "archiver/lz/huffman_lz_encoder.h"
#include "engine_fixture.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// Random(): each byte is the top eight bits of a 32-bit linear congruential state. The same seed
// always yields the same bytes, so a failure repeats exactly. The output has no structure for the
// encoder to exploit.
std::string Random(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    // The high byte is used because the low bits of a power-of-two-modulus generator repeat with
    // short periods.
    c = char(seed >> 24);
  }
  return s;
}

// Text(): picks one of twelve words per step from a fixed-seed generator. The result repeats
// heavily, at many match lengths and distances. resize then cuts the last word so the size is
// exactly n.
std::string Text(size_t n) {
  static const char* words[] = {"archive ", "entry ", "volume ", "header ", "the ", "of ", "window ",
                                "match ", "literal\n", "distance ", "Huffman ", "block, "};
  std::string s;
  uint32_t x = 7;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    // The modulus 12 must equal the number of entries in words. Bits 16 and up of the state choose
    // the word.
    s += words[(x >> 16) % 12];
  }
  s.resize(n);
  return s;
}

// ThisProgram(): reads the running test binary as real machine code, capped at 400000 bytes. If
// /proc/self/exe cannot be opened, nothing is read and the result is empty.
std::string ThisProgram() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return s.substr(0, std::min<size_t>(s.size(), 400000));
}

std::string Audio16(size_t samples) {
  std::string s;
  for (size_t i = 0; i < samples; ++i) {
    // The peak is at most 8000 + 1000 = 9000, well inside int16_t, so the cast never wraps.
    int16_t v = int16_t(8000.0 * __builtin_sin(double(i) * 0.031) + 1000.0 * __builtin_sin(double(i) * 0.17));
    // Each sample is stored low byte first as two bytes, so 40000 samples give 80000 bytes.
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
  }
  return s;
}

struct Corpus {
  const char* name;
  std::string data;
};

// Inputs(): built once as a function-local static and shared by every test. Tests index it by
// position (0 text, 3 binary, 4 mixed), so reordering these rows changes what they test. "mixed"
// switches between text, noise and a long run inside one entry.
const std::vector<Corpus>& Inputs() {
  static const std::vector<Corpus> inputs = {
      {"text", Text(120000)},
      {"zeros", std::string(100000, '\0')},
      {"random", Random(60000, 1)},
      {"binary", ThisProgram()},
      {"mixed", Text(30000) + Random(20000, 2) + std::string(20000, 'z') + Text(40000)},
      {"tiny", "a"},
      {"empty", ""},
  };
  return inputs;
}

class LzRoundTripTest : public EngineTest {
 protected:
  // Writes every input as one entry with the given options, then extracts and compares them all.
  void RoundTrip(const std::vector<Corpus>& inputs, uint8_t method, uint8_t dictionaryCode, bool solid,
                 const std::string& filter, uint8_t filterHeader) {
    // Clears the previous call's output, so a stale file cannot satisfy this round's comparison.
    fs::remove_all(dir / "out");
    auto encoder = CreateHuffmanLzEncoder();
    auto choice = ParseLzFilterChoice(filter);
    // An ASSERT here returns only from RoundTrip; the calling test's loop still goes on to its
    // next case.
    ASSERT_TRUE(choice.has_value()) << filter;
    encoder->SetFilter(*choice);
    WriterOptions writerOptions;
    writerOptions.solid = solid;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(dir / "lz.kvr", writerOptions), ERR_NONE);
    // Registered after Create and before any AddData, the order every writer setup here uses.
    RegisterHuffmanLzEncoder(writer, *encoder);
    EntryWriteOptions entryOptions;
    entryOptions.method = method;
    entryOptions.dictionaryCode = dictionaryCode;
    entryOptions.filterHeader = filterHeader;
    for (const Corpus& c : inputs) {
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
      ASSERT_EQ(writer.AddData(bytes, c.name, EntryMetadata{}, entryOptions), ERR_NONE) << writer.ErrorText();
    }
    ASSERT_EQ(writer.Finish(), ERR_NONE);
    // Fresh recorder, so results from an earlier RoundTrip in the same test do not mix with this
    // one.
    recorder = Recorder{};
    ASSERT_EQ(Extract(dir / "lz.kvr"), ERR_NONE);
    // Compares with == instead of EXPECT_EQ, so a mismatch reports the entry name rather than
    // dumping whole buffers.
    for (const Corpus& c : inputs) EXPECT_TRUE(ReadWholeFile(Out(c.name)) == c.data) << c.name << " differs";
  }
};

TEST_F(LzRoundTripTest, EveryLevelOnEveryInput) {
  for (uint8_t method = 1; method <= 4; ++method) {
    SCOPED_TRACE(int(method));
    // Each method 1 to 4 runs with dictionary code 7, no filter, a non-solid archive and filter
    // header 0.
    RoundTrip(Inputs(), method, 7, /*solid=*/false, "none", 0);
  }
}

TEST_F(LzRoundTripTest, EveryWindowSize) {
  // mixed is 110000 bytes and binary is cut to 150000, keeping eleven archive rounds short.
  const std::vector<Corpus> inputs = {{"mixed", Inputs()[4].data}, {"binary", Inputs()[3].data.substr(0, 150000)}};
  for (uint8_t code = 0; code <= 10; ++code) {
    SCOPED_TRACE(int(code));
    RoundTrip(inputs, 3, code, /*solid=*/false, "none", 0);
  }
}

TEST_F(LzRoundTripTest, SolidRunsAcrossEntries) {
  for (uint8_t code : {0, 4, 8}) {
    SCOPED_TRACE(int(code));
    RoundTrip(Inputs(), 4, code, /*solid=*/true, "none", 0);
  }
}

TEST_F(LzRoundTripTest, EveryFilter) {
  const std::vector<Corpus> inputs = {{"binary", Inputs()[3].data.substr(0, 150000)}, {"audio", Audio16(40000)},
                                      {"text", Inputs()[0].data.substr(0, 50000)}, {"tiny", "abc"}, {"empty", ""}};
  // Plain filters, parameterised ones and a chain joined with "+". Each is tried both non-solid
  // with method 4, code 7 and solid with method 2, code 5.
  for (const char* filter : {"none", "x86", "delta:2,2", "delta:1,3,40000", "image:300", "auto", "x86+delta:2,2"}) {
    SCOPED_TRACE(filter);
    RoundTrip(inputs, 4, 7, /*solid=*/false, filter, 1);
    RoundTrip(inputs, 2, 5, /*solid=*/true, filter, 1);
  }
}

TEST_F(LzRoundTripTest, IncompressibleEntriesAreStoredOutsideSolidArchives) {
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid);
    fs::remove_all(dir / "out");
    auto encoder = CreateHuffmanLzEncoder();
    WriterOptions writerOptions;
    writerOptions.solid = solid;
    writerOptions.storeIncompressible = true;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(dir / "mixed.kvr", writerOptions), ERR_NONE);
    RegisterHuffmanLzEncoder(writer, *encoder);
    EntryWriteOptions entryOptions;
    entryOptions.method = 4;
    entryOptions.filterHeader = 1;
    const std::string text = Text(20000), random = Random(20000, 9);
    for (const Corpus& c : {Corpus{"text", text}, Corpus{"random", random}, Corpus{"text2", text}}) {
      std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
      ASSERT_EQ(writer.AddData(bytes, c.name, EntryMetadata{}, entryOptions), ERR_NONE);
    }
    ASSERT_EQ(writer.Finish(), ERR_NONE);
    std::vector<FileEntry> entries;
    ASSERT_EQ(List(dir / "mixed.kvr", entries), ERR_NONE);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].method, 4u);
    // With storeIncompressible, the random entry drops to method 0 only when the archive is not
    // solid.
    EXPECT_EQ(entries[1].method, solid ? 4u : 0u);
    EXPECT_EQ(entries[2].method, 4u);
    if (!solid) {
      // A stored entry's packed size equals its raw size: 20000 bytes here.
      EXPECT_EQ(entries[1].packedSize, random.size());
    }
    ASSERT_EQ(Extract(dir / "mixed.kvr"), ERR_NONE);
    EXPECT_TRUE(ReadWholeFile(Out("random")) == random);
    EXPECT_TRUE(ReadWholeFile(Out("text2")) == text);
  }
}

TEST_F(LzRoundTripTest, DamagedStreamsFailCleanly) {
  const std::string data = Text(100000);
  auto encoder = CreateHuffmanLzEncoder();
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(dir / "good.kvr", {}), ERR_NONE);
  RegisterHuffmanLzEncoder(writer, *encoder);
  EntryWriteOptions entryOptions;
  entryOptions.method = 4;
  entryOptions.dictionaryCode = 4;
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  ASSERT_EQ(writer.AddData(bytes, "a", EntryMetadata{}, entryOptions), ERR_NONE);
  ASSERT_EQ(writer.Finish(), ERR_NONE);
  const std::string good = ReadWholeFile(dir / "good.kvr");
  // The packed data starts behind the 25-byte main header and the 36-byte file header.
  const size_t dataStart = 25 + 36;
  for (size_t i = 0; i < 40; ++i) {
    std::string damaged = good;
    // Positions step by 7919 modulo the packed span. For example, i = 1 flips the byte at
    // dataStart + 7919 when the span is larger than that, spreading 40 hits across the data.
    const size_t at = dataStart + (i * 7919) % (good.size() - dataStart);
    // The flipped bit cycles 0..7 with i, so every bit position is exercised.
    damaged[at] = char(damaged[at] ^ (1 << (i % 8)));
    WriteWholeFile(dir / "bad.kvr", damaged);
    recorder = Recorder{};
    const ErrorCode result = Extract(dir / "bad.kvr");
    EXPECT_TRUE(result == ERR_BAD_DATA || result == ERR_CRC) << "flip at " << at << " gave " << result;
    // A failed entry must not leave a partial output file behind.
    EXPECT_FALSE(fs::exists(Out("a")));
  }
  // Cuts one byte into the data, 100 bytes in, at half the archive and one byte short of its end.
  for (size_t cut : {dataStart + 1, dataStart + 100, good.size() / 2, good.size() - 1}) {
    WriteWholeFile(dir / "bad.kvr", good.substr(0, cut));
    recorder = Recorder{};
    const ErrorCode result = Extract(dir / "bad.kvr");
    EXPECT_TRUE(result == ERR_BAD_DATA || result == ERR_CRC) << "cut at " << cut << " gave " << result;
  }
}

}  // namespace
}  // namespace kvr::test
