// Feeds arbitrary bytes to the engine as the blocks behind a valid main header (whose flags come from
// the first input byte): open, list, and test every entry.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/archive_engine.h"
#include "util/crc32.h"

namespace {

// Builds a 25-byte header: the fixed bytes padded with zeros and the flags at byte 3. The low 16
// bits of a CRC-32 over bytes 2 onward go little-endian into bytes 0 and 1, so the header's check
// value matches whatever the flags are.
std::vector<uint8_t> MainHeader(uint8_t flags) {
  std::vector<uint8_t> h = {0, 0, 'R', flags, 0, 25, 0, '-', 'k', 'v', 'r', '-', 0x0B};
  h.resize(25, 0);
  const uint32_t crc = kvr::UpdateCrc32(kvr::kCrcPreset, h.data() + 2, h.size() - 2);
  h[0] = uint8_t(crc);
  h[1] = uint8_t(crc >> 8);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The name is reserved once per process, and the same file is rewritten for each input.
  static const std::string path = [] {
    char pattern[] = "/tmp/kvr-fuzz-archive-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    return std::string(pattern);
  }();
  // data[0] is read below, so an empty input is skipped.
  if (size == 0) return 0;
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  const std::vector<uint8_t> header = MainHeader(data[0]);
  fwrite(header.data(), 1, header.size(), f);
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  kvr::ArchiveEngine engine;
  if (engine.OpenArchive(path) == kvr::ERR_NONE) {
    auto patterns = engine.CreateList(kvr::kPatternList);
    engine.AddPattern(patterns.get(), "*.*");
    auto entries = engine.CreateList(kvr::kEntryList);
    kvr::ArchiveInfo info;
    engine.GetArchiveInfo(patterns.get(), nullptr, nullptr, entries.get(), &info);
  }
  engine.CloseArchive();
  // Reopened so that testing starts from a freshly opened archive rather than from the state the
  // listing left. CloseArchive runs even when opening failed.
  if (engine.OpenArchive(path) == kvr::ERR_NONE) engine.TestEntries();
  engine.CloseArchive();
  return 0;
}
