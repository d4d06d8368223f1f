// Component-by-component creation with openat, mkdirat and O_NOFOLLOW. Only ENOENT lets a walk create
// a component; every other error fails closed.
#include "platform/below_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/attributes.h"
#include "platform/fs_paths.h"

namespace kvr {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kNewFolderMode = 0777;
constexpr mode_t kNewFileMode = 0666;

BelowStatus StatusOf(int error) {
  return error == ELOOP || error == ENOTDIR || error == EMLINK ? BelowStatus::kUnsafe : BelowStatus::kFailed;
}

int OpenAtRetrying(FileHandle folder, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(folder, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

FolderHandle::~FolderHandle() {
  if (handle_ != kInvalidFile) CloseFile(handle_);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ != kInvalidFile) CloseFile(handle_);
    handle_ = other.handle_;
    other.handle_ = kInvalidFile;
  }
  return *this;
}

BelowStatus OpenBaseFolder(const std::string& base, FolderHandle& folder) {
  if (!base.empty() && !EnsureFolder(base)) return BelowStatus::kFailed;
  const int fd = OpenAtRetrying(AT_FDCWD, base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return BelowStatus::kFailed;
  folder = FolderHandle(fd);
  return BelowStatus::kDone;
}

BelowStatus EnterFolders(FolderHandle& folder, const std::vector<std::string_view>& components) {
  for (std::string_view component : components) {
    const std::string name(component);
    int fd = OpenAtRetrying(folder.Get(), name.c_str(), kFolderFlags, 0);
    if (fd < 0 && errno == ENOENT) {
      // Someone else may create it meanwhile; the second open decides what it is.
      if (::mkdirat(folder.Get(), name.c_str(), kNewFolderMode) != 0 && errno != EEXIST) return StatusOf(errno);
      fd = OpenAtRetrying(folder.Get(), name.c_str(), kFolderFlags, 0);
    }
    if (fd < 0) return StatusOf(errno);
    folder = FolderHandle(fd);
  }
  return BelowStatus::kDone;
}

BelowStatus CreateFileIn(const FolderHandle& folder, std::string_view name, FileHandle& file) {
  const std::string text(name);
  struct stat st;
  if (::fstatat(folder.Get(), text.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return BelowStatus::kUnsafe;
    if (S_ISREG(st.st_mode)) ResetAttributesBelow(folder.Get(), text.c_str());
  } else if (errno != ENOENT) {
    return StatusOf(errno);
  }
  const int fd = OpenAtRetrying(folder.Get(), text.c_str(), kCreateFlags, kNewFileMode);
  if (fd < 0) return errno == ELOOP ? BelowStatus::kUnsafe : BelowStatus::kFailed;
  file = fd;
  return BelowStatus::kDone;
}

int DeleteFileIn(const FolderHandle& folder, std::string_view name) {
  const std::string text(name);
  return ::unlinkat(folder.Get(), text.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace kvr
