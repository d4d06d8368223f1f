// Throughput of the CRC-32 update that every extracted byte passes through.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "util/crc32.h"

namespace {

void BM_Crc32(benchmark::State& state) {
  std::vector<uint8_t> data(size_t(state.range(0)));
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + 7);
  uint32_t crc = kvr::kCrcPreset;
  for (auto _ : state) {
    crc = kvr::UpdateCrc32(crc, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace
