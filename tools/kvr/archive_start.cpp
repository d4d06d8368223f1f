// The engine's main header search (format/block_format.h) on a byte range, with the header's flags and
// size, so that the tool agrees with the engine byte for byte about where the archive starts.
#include "kvr/archive_start.h"

#include <vector>

#include "format/block_format.h"
#include "format/little_endian.h"

namespace kvr::tool {

ArchiveStart FindArchiveStart(std::span<const uint8_t> leading) {
  const int64_t found = FindMainHeader(leading.data(), leading.size());
  if (found < 0) return {};
  const uint8_t* header = leading.data() + found;
  return ArchiveStart{found, LoadLe16(header + 3), LoadLe16(header + 5)};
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
