// lstat(2) turned into a FileInfo.
#include "platform/file_info.h"

#include <sys/stat.h>

#include "platform/attributes.h"

namespace kvr {
namespace {

FileTime ToFileTime(const struct timespec& t) { return UnixToFileTime(t.tv_sec, int32_t(t.tv_nsec)); }

}  // namespace

bool QueryFileInfo(const char* path, FileInfo& info) {
  info = FileInfo{};
  struct stat st;
  if (path == nullptr || ::lstat(path, &st) != 0) return false;
  info.exists = true;
  info.isSymbolicLink = S_ISLNK(st.st_mode);
  info.isFolder = S_ISDIR(st.st_mode);
  info.attributes = info.isFolder ? kAttrDirectory : kAttrArchive;
  if (!info.isFolder && (st.st_mode & S_IWUSR) == 0) info.attributes |= kAttrReadOnly;
  info.size = info.isFolder ? 0 : uint64_t(st.st_size);
  info.accessTime = ToFileTime(st.st_atim);
  info.writeTime = ToFileTime(st.st_mtim);
  info.changeTime = ToFileTime(st.st_ctim);
  return true;
}

}  // namespace kvr
