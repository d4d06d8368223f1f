// One decoded file or directory header (or a placeholder for another block type).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/dos_time.h"

namespace kvr {

struct FileEntry {
  std::string name;             // normalized: UTF-8, '\' separators, directories end with '\'
  int32_t nameLength = 0;       // stored name length, clamped to kMaxNameLength
  std::vector<uint8_t> extraData;  // not filled by the reader
  uint64_t packedSize = 0;      // bytes of packed data in this volume ('D' only)
  uint64_t unpackedSize = 0;
  uint32_t dosTime = 0;         // MS-DOS local date (high half) and time (low half)
  uint32_t attributes = 0;      // Windows attributes
  uint32_t versionNeeded = 0;
  uint32_t crc = 0;             // CRC register after all unpacked bytes
  uint32_t creatorByte = 0;
  uint32_t method = 0;
  std::string comment;          // decoded comment, UTF-8
  int32_t commentLength = 0;    // characters as stored (0 if none)
  int32_t encryption = 0;       // 0 none, 1 (AES-128), 2 (AES-256)
  int32_t isEntry = 0;          // 1 for file and directory headers
  int32_t methodClass = 0;      // filled by listings
  int32_t hasFileTimes = 0;     // a time extra block was read
  FileTime creationTime = 0;    // local FileTimes, valid when hasFileTimes
  FileTime accessTime = 0;
  FileTime writeTime = 0;
  uint64_t headerPosition = 0;  // file position of the block's first byte
  uint32_t flags = 0;           // the header's flags ('D' only)
  uint32_t blockType = 0;
  uint32_t filterHeader = 0;
  uint32_t headerSize = 0;      // bytes from headerPosition to the packed data
  uint32_t headerCrc = 0;
  int64_t dsBlockPosition = -1;
  int64_t laBlockPosition = -1;
  int64_t commentPosition = -1;
  int32_t hasPermissions = 0;   // a permissions extra block was read
  uint32_t permissions = 0;     // POSIX permission bits as stored (07777 at most), valid when hasPermissions

  bool IsDirectory() const { return blockType == 'V'; }
  bool IsFile() const { return blockType == 'D'; }
};

}  // namespace kvr
