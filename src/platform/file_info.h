// What the file system says about one path: its details without following a link at its last
// component, or where it leads with links followed.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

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

// Device and inode: two paths with the same identity name the same file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// What a path leads to once symbolic links are followed.
struct TargetInfo {
  FileIdentity identity;
  bool isFolder = false;
};

// 0, or the errno value when the path does not lead to an existing entry.
int QueryTarget(const char* path, TargetInfo& info);
// The system's description of an errno value, for messages.
std::string SystemErrorText(int error);

}  // namespace kvr
