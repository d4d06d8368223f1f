// Testing a stored archive end to end (header walk, input stream, CRC), without writing files.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "engine/archive_engine.h"

namespace {

class StoredArchive {
 public:
  // Writes `files` entries, each of fileSize bytes with identical content, into a new temporary
  // archive. The destructor deletes the file.
  StoredArchive(size_t files, size_t fileSize) {
    char pattern[] = "/tmp/kvr-bench-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    path_ = pattern;
    std::vector<uint8_t> data(fileSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + 3);
    kvr::ArchiveWriter writer;
    writer.Create(path_, {});
    for (size_t i = 0; i < files; ++i)
      writer.AddData(data, "file" + std::to_string(i), kvr::EntryMetadata{});
    writer.Finish();
  }
  ~StoredArchive() { ::unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void BM_TestStored(benchmark::State& state) {
  const size_t files = size_t(state.range(0));
  const size_t fileSize = size_t(state.range(1));
  StoredArchive archive(files, fileSize);
  // The archive is built once in the constructor; only open, test and close are timed.
  for (auto _ : state) {
    kvr::ArchiveEngine engine;
    engine.OpenArchive(archive.Path());
    engine.TestEntries();
    if (engine.GetErrorCode() != kvr::ERR_NONE) state.SkipWithError("test run failed");
    engine.CloseArchive();
  }
  // Counts the stored data, for example 2000 × 4096 = 8,192,000 bytes per iteration in the second
  // case.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files * fileSize));
}
// One 32 MiB entry weights streaming and CRC; 2000 small entries weight the header walk.
BENCHMARK(BM_TestStored)->Args({1, 32 << 20})->Args({2000, 4096});

}  // namespace
