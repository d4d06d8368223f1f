// Method 4 decoding through the engine (test run: decode, filters, CRC; nothing written), on text,
// binary and incompressible data packed once by the level-4 encoder.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/lz/huffman_lz_encoder.h"
#include "engine/archive_engine.h"

namespace {

// Kind 0 is text made of eight words chosen by bits 16 to 18 of a linear congruential state. Kind
// 1 starts with this program's own executable. Any other kind is the state's top byte per step.
// The fixed seed 12345 gives the same corpus on every run.
std::vector<uint8_t> Corpus(int kind, size_t size) {
  std::vector<uint8_t> data;
  if (kind == 1) {  // this program: a real executable
    std::ifstream in("/proc/self/exe", std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  uint32_t x = 12345;
  static const char* words[] = {"the ", "archive ", "of ", "data, ", "window\n", "and ", "entry ", "block "};
  // For kind 1, this loop pads an executable shorter than size with pseudo-random bytes.
  while (data.size() < size) {
    x = x * 1103515245u + 12345u;
    if (kind == 0) {
      for (const char* w = words[(x >> 16) & 7]; *w; ++w) data.push_back(uint8_t(*w));
    } else {
      data.push_back(uint8_t(x >> 24));
    }
  }
  // Cuts off both an executable longer than size and a last word that overran it, so the corpus is
  // exactly size bytes.
  data.resize(size);
  return data;
}

std::string PackedArchive(const std::vector<uint8_t>& data) {
  char pattern[] = "/tmp/kvr-bench-lz-XXXXXX";
  // mkstemp only reserves a unique name here; the descriptor is closed and the writer creates the
  // archive at that path.
  int fd = ::mkstemp(pattern);
  if (fd >= 0) ::close(fd);
  auto encoder = kvr::CreateHuffmanLzEncoder();
  kvr::ArchiveWriter writer;
  writer.Create(pattern, {});
  // Registered before AddData so that the method-4 entry can be packed. The encoder object lives
  // until after Finish.
  kvr::RegisterHuffmanLzEncoder(writer, *encoder);
  kvr::EntryWriteOptions options;
  options.method = 4;
  options.dictionaryCode = 7;
  writer.AddData(data, "entry", kvr::EntryMetadata{}, options);
  writer.Finish();
  return pattern;
}

void BM_Method4Decode(benchmark::State& state) {
  const std::vector<uint8_t> data = Corpus(int(state.range(0)), 16 << 20);
  // The 16 MiB corpus is packed once, outside the timed loop, so only the test run is measured.
  const std::string path = PackedArchive(data);
  for (auto _ : state) {
    // A new engine for each iteration, so that no state carries over from the previous run.
    kvr::ArchiveEngine engine;
    engine.OpenArchive(path);
    engine.TestEntries();
    if (engine.GetErrorCode() != kvr::ERR_NONE) state.SkipWithError("test run failed");
    engine.CloseArchive();
  }
  ::unlink(path.c_str());
  // Throughput is counted in unpacked bytes, not packed ones.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.SetLabel(state.range(0) == 0 ? "text" : state.range(0) == 1 ? "binary" : "random");
}
BENCHMARK(BM_Method4Decode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
