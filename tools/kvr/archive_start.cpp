// Mirrors the engine's search (engine/volume_files.cpp) on a byte range; the engine keeps its search to
// itself, and the tool must agree with it byte for byte about where the archive starts.
#include "kvr/archive_start.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/block_format.h"

namespace kvr::tool {
namespace {

constexpr size_t kMagicOffset = 7;
constexpr size_t kMinHeaderSize = kMagicOffset + sizeof(kMainMagic);

}  // namespace

ArchiveStart FindArchiveStart(std::span<const uint8_t> leading) {
  const size_t have = std::min(leading.size(), kMainHeaderSearchWindow);
  const uint8_t* data = leading.data();
  for (size_t i = kMagicOffset; have >= kMinArchiveSize && i <= have - kMinArchiveSize; ++i) {
    if (std::memcmp(data + i, kMainMagic, sizeof(kMainMagic)) != 0) continue;
    const uint8_t* header = data + i - kMagicOffset;
    const size_t size = LoadLe16(header + 5);
    if (header[2] != block::kMain || size < kMinHeaderSize || i - kMagicOffset + size > have) continue;
    if (!HeaderCrcMatches(header, size)) continue;
    return ArchiveStart{int64_t(i - kMagicOffset), LoadLe16(header + 3), uint16_t(size)};
  }
  return {};
}

ErrorCode FindArchiveStart(FileHandle file, ArchiveStart& start) {
  std::vector<uint8_t> leading(kMainHeaderSearchWindow);
  if (SeekFile(file, 0, SeekOrigin::Start) != 0) return ERR_FILE_ACCESS;
  const int64_t n = ReadBytes(leading.data(), leading.size(), file);
  if (n < 0) return ERR_FILE_ACCESS;
  leading.resize(size_t(n));
  start = FindArchiveStart(leading);
  return ERR_NONE;
}

}  // namespace kvr::tool
