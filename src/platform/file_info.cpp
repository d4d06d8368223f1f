// lstat(2) turned into a FileInfo, and stat(2) into a TargetInfo.
#include "platform/file_info.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/attributes.h"

namespace kvr {
namespace {

FileTime ToFileTime(const struct timespec& t) { return UnixToFileTime(t.tv_sec, int32_t(t.tv_nsec)); }

}  // namespace

bool QueryFileInfo(const char* path, FileInfo& info) {
  // Reset first so a failed query leaves exists false and every field zero.
  info = FileInfo{};
  struct stat st;
  // lstat describes a link itself, so a link to a folder gives isSymbolicLink true and isFolder
  // false.
  if (path == nullptr || ::lstat(path, &st) != 0) return false;
  info.exists = true;
  info.isSymbolicLink = S_ISLNK(st.st_mode);
  info.isFolder = S_ISDIR(st.st_mode);
  // Folders get only the directory attribute; anything else, links included, is archive, plus
  // read-only when the owner lacks write permission (mode 0444 gives archive and read-only).
  info.attributes = info.isFolder ? kAttrDirectory : kAttrArchive;
  if (!info.isFolder && (st.st_mode & S_IWUSR) == 0) info.attributes |= kAttrReadOnly;
  info.size = info.isFolder ? 0 : uint64_t(st.st_size);
  info.accessTime = ToFileTime(st.st_atim);
  info.writeTime = ToFileTime(st.st_mtim);
  info.changeTime = ToFileTime(st.st_ctim);
  return true;
}

int QueryTarget(const char* path, TargetInfo& info) {
  info = TargetInfo{};
  if (path == nullptr) return EINVAL;
  struct stat st;
  // stat follows links, so a link whose target is gone returns an error here.
  if (::stat(path, &st) != 0) return errno;
  info.identity = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  info.isFolder = S_ISDIR(st.st_mode);
  return 0;
}

std::string SystemErrorText(int error) { return std::strerror(error); }

}  // namespace kvr
