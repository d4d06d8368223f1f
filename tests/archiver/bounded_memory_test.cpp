// Packing must take memory by the window, never by the file: a counting allocator follows the peak of
// live heap bytes while files of one size and of twice that size are packed from disk, with one
// method of each family; the larger file may not raise the peak by more than a small slack.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/lz/huffman_lz_encoder.h"
#include "archiver/lz/range_lz_encoder.h"
#include "archiver/multimedia/method5_encoder.h"
#include "archiver/password_ciphers.h"
#include "archiver/ppm/method6_encoder.h"
#include "support/temp_dir.h"

// A sanitizer brings its own allocator, which the counting one would fight (and whose figures would
// not be the program's): there the test is skipped.
#if defined(__SANITIZE_ADDRESS__)
#define KVR_COUNTING_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVR_COUNTING_ALLOCATOR 0
#endif
#endif
#ifndef KVR_COUNTING_ALLOCATOR
#define KVR_COUNTING_ALLOCATOR 1
#endif

namespace {

std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

[[maybe_unused]] void* Counted(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const size_t live = gLive += malloc_usable_size(p);
  size_t peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

[[maybe_unused]] void Uncounted(void* p) {
  if (p == nullptr) return;
  gLive -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

#if KVR_COUNTING_ALLOCATOR
void* operator new(size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
#endif

namespace kvr::test {
namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = kKiB * kKiB;

// Text-like lines that LZ and PPM pack quickly, or 16-bit stereo PCM behind a WAVE header.
void WriteInput(const std::string& path, size_t size, bool wave) {
  std::ofstream out(path, std::ios::binary);
  std::string piece;
  uint32_t x = 1;
  for (size_t written = 0; written < size; written += piece.size()) {
    piece.clear();
    if (wave && written == 0) {
      const uint32_t dataBytes = uint32_t(size - 44);
      auto le = [&piece](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) piece += char(v >> (8 * i));
      };
      piece += "RIFF";
      le(dataBytes + 36, 4);
      piece += "WAVEfmt ";
      le(16, 4), le(1, 2), le(2, 2), le(44100, 4), le(44100 * 4, 4), le(4, 2), le(16, 2);
      piece += "data";
      le(dataBytes, 4);
    }
    while (piece.size() < std::min(kMiB, size)) {
      x = x * 1103515245u + 12345u;
      if (wave) {
        const int16_t v = int16_t(6000.0 * std::sin(double(written + piece.size()) * 0.01) + (x >> 28));
        piece += char(v & 0xFF), piece += char(v >> 8);
      } else {
        piece += "entry " + std::to_string(x >> 22) + " of the archive, block " + std::to_string(x % 97) + "\n";
      }
    }
    piece.resize(std::min(piece.size(), size - written));
    out.write(piece.data(), std::streamsize(piece.size()));
  }
}

struct Case {
  const char* name;
  uint8_t method;
  size_t fileKiB;  // packed once at this size and once at twice it
  bool encrypted = false;
};


class BoundedMemoryTest : public ::testing::Test {
 protected:
  // Peak live heap bytes while one file of `size` bytes is packed as one entry.
  size_t PackedPeak(const Case& c, size_t size) {
    const std::string input = dir / "input";
    WriteInput(input, size, c.method == Method5Encoder::kMethod);
    WriterOptions writerOptions;
    writerOptions.packedMemory = 64 * kKiB;  // the output waits in a scratch file
    ArchiveWriter writer;
    EXPECT_EQ(writer.Create(dir / "out.kvr", writerOptions), ERR_NONE);
    RegisterHuffmanLzEncoder(writer, huffman);
    writer.RegisterEncoder(RangeLzEncoder::kMethod, &range);
    RegisterMethod6Encoder(writer, ppm);
    writer.RegisterEncoder(Method5Encoder::kMethod, &audio);
    EntryWriteOptions entry;
    entry.method = c.method;
    if (c.encrypted) entry.encryptor = &aes;
    const size_t before = gLive.load();
    gPeak = before;
    EXPECT_EQ(writer.AddFile(input, "input", entry), ERR_NONE) << writer.ErrorText();
    const size_t peak = gPeak.load() - before;
    EXPECT_EQ(writer.Finish(), ERR_NONE);
    return peak;
  }

  TempDir dir;
  HuffmanLzEncoder huffman{HuffmanLzOptions{}};
  RangeLzEncoder range{RangeLzOptions{1, {}}};
  Method6Encoder ppm{PpmEncoderOptions{4, 1}};
  Method5Encoder audio;
  AesEntryEncryptor aes{EntryCipherKind::Aes256, "secret"};
};

TEST_F(BoundedMemoryTest, TwiceTheFileTakesNoMoreMemory) {
  if (!KVR_COUNTING_ALLOCATOR) GTEST_SKIP() << "the sanitizer's allocator is in charge";
  const Case cases[] = {
      {"huffman lz", 1, 6144},   {"range lz", 7, 5120}, {"ppm", 6, 2048},
      {"audio", 5, 256}, {"stored, encrypted", 0, 8192, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t small = PackedPeak(c, c.fileKiB * kKiB);
    const size_t large = PackedPeak(c, 2 * c.fileKiB * kKiB);
    // Holding the file, or its packed form, would add about the file's size.
    EXPECT_LT(large, small + c.fileKiB * kKiB / 2) << "peaks " << small / kKiB << " and " << large / kKiB << " KiB";
  }
}

}  // namespace
}  // namespace kvr::test
