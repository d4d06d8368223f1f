// What the file system says about one path, without following a link at its last component.
#pragma once

#include <cstdint>

#include "util/dos_time.h"

namespace kvr {

struct FileInfo {
  bool exists = false;
  bool isFolder = false;
  bool isSymbolicLink = false;
  uint32_t attributes = 0;  // Windows attributes as GetAttributesAt reports them
  uint64_t size = 0;
  FileTime accessTime = 0;  // UTC
  FileTime writeTime = 0;   // UTC
  FileTime changeTime = 0;  // UTC; Linux keeps no creation time, this stands in for it
};

// False when the path does not exist or cannot be queried (info.exists tells which was meant).
bool QueryFileInfo(const char* path, FileInfo& info);

}  // namespace kvr
