// Where an archive begins inside a file, by the engine's own rule: the first block of type 'R' in the
// leading 256 KiB that carries the "-kvr-" magic 7 bytes in, fits the window and whose header CRC
// checks. `kvr sfx --archive` copies from there, and checks a finished self-extractor the same way.
#pragma once

#include <cstdint>
#include <span>

#include "platform/file.h"
#include "util/error_codes.h"

namespace kvr::tool {

struct ArchiveStart {
  int64_t offset = -1;  // -1: no main header
  uint16_t flags = 0;
  uint16_t headerSize = 0;
};

// `leading`: the file's first bytes, at most the search window.
ArchiveStart FindArchiveStart(std::span<const uint8_t> leading);
// Reads the search window from the start of `file`; ERR_FILE_ACCESS when that fails.
ErrorCode FindArchiveStart(FileHandle file, ArchiveStart& start);

}  // namespace kvr::tool
