// Component walks with openat(O_NOFOLLOW | O_DIRECTORY) and mkdirat. Only "does not exist" lets a
// walk create a component; every other error fails closed. Folder opens never block (O_NONBLOCK), and
// an interrupted open is not retried once a stop request is pending.
#include "platform/below_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/interrupt_catcher.h"

namespace kvr {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kNewFolderMode = 0777;    // less the umask
constexpr mode_t kPrivateFolderMode = 0700;  // inside a world-writable folder
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr uid_t kRootUser = 0;
// Links followed in one target path before it counts as a loop.
constexpr int kMaxTargetLinks = 40;

int OpenFolderAt(FileHandle parent, const char* name) {
  int fd;
  do {
    fd = ::openat(parent, name, kFolderFlags);
  } while (fd < 0 && errno == EINTR && !InterruptCatcher::Interrupted());
  return fd;
}

bool IsShared(const struct stat& st) { return (st.st_mode & S_IWOTH) != 0; }

// Opens `name` inside `parent` as it is: the start of a walk, or "..".
bool OpenWithoutChecks(FileHandle parent, const char* name, FolderHandle& folder) {
  FolderHandle opened(OpenFolderAt(parent, name));
  struct stat st;
  if (!opened.IsOpen() || ::fstat(opened.Get(), &st) != 0) return false;
  folder = FolderHandle(opened.Release(), IsShared(st));
  return true;
}

// A folder inside a world-writable folder is the user's only when the user owns it and no one else
// may write to it.
bool IsPrivate(const struct stat& st) { return st.st_uid == ::geteuid() && (st.st_mode & kOthersWrite) == 0; }

// Opens `name` inside `parent` as a folder, creating it when missing.
BelowStatus EnterFolder(const FolderHandle& parent, const char* name, FolderHandle& child) {
  int fd = OpenFolderAt(parent.Get(), name);
  if (fd < 0 && errno == ENOENT) {
    const mode_t mode = parent.IsShared() ? kPrivateFolderMode : kNewFolderMode;
    // Someone else may create it meanwhile; the second open and the owner test decide what it is.
    if (::mkdirat(parent.Get(), name, mode) != 0 && errno != EEXIST) return BelowStatus::kFailed;
    fd = OpenFolderAt(parent.Get(), name);
  }
  if (fd < 0) {
    struct stat st;
    const bool link = ::fstatat(parent.Get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    return link ? BelowStatus::kUnsafe : BelowStatus::kFailed;
  }
  FolderHandle opened(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return BelowStatus::kFailed;
  if (parent.IsShared() && !IsPrivate(st)) return BelowStatus::kUntrusted;
  child = FolderHandle(opened.Release(), IsShared(st));
  return BelowStatus::kDone;
}

// The root the walk starts from: "/" for an absolute path, else the current folder.
bool OpenRoot(bool absolute, FolderHandle& folder) {
  return OpenWithoutChecks(AT_FDCWD, absolute ? "/" : ".", folder);
}

// Pushes the components of `path` onto `pending` so that the first one is popped first.
void PushComponents(std::string_view path, std::vector<std::string>& pending) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) pending.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
}

bool ReadLinkAt(FileHandle folder, const char* name, std::string& text) {
  char buffer[4096];
  const ssize_t n = ::readlinkat(folder, name, buffer, sizeof buffer);
  if (n <= 0 || size_t(n) >= sizeof buffer) return false;
  text.assign(buffer, size_t(n));
  return true;
}

}  // namespace

FolderHandle::~FolderHandle() {
  if (handle_ != kInvalidFile) CloseFile(handle_);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ != kInvalidFile) CloseFile(handle_);
    handle_ = other.handle_;
    shared_ = other.shared_;
    other.handle_ = kInvalidFile;
  }
  return *this;
}

BelowStatus OpenTargetFolder(std::string_view path, FolderHandle& folder) {
  FolderHandle at;
  if (!OpenRoot(!path.empty() && path[0] == '/', at)) return BelowStatus::kNoTarget;
  std::vector<std::string> pending;
  PushComponents(path, pending);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == ".") continue;
    struct stat st;
    if (name != ".." && ::fstatat(at.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      // A link that someone else could have planted or changed is never followed.
      std::string text;
      if (st.st_uid != kRootUser && st.st_uid != ::geteuid()) return BelowStatus::kUntrusted;
      if (++links > kMaxTargetLinks || !ReadLinkAt(at.Get(), name.c_str(), text)) return BelowStatus::kNoTarget;
      PushComponents(text, pending);
      if (text[0] == '/' && !OpenRoot(true, at)) return BelowStatus::kNoTarget;
      continue;
    }
    FolderHandle next;
    if (name == "..") {
      if (!OpenWithoutChecks(at.Get(), "..", next)) return BelowStatus::kNoTarget;
    } else if (const BelowStatus status = EnterFolder(at, name.c_str(), next); status != BelowStatus::kDone) {
      return status == BelowStatus::kUntrusted ? status : BelowStatus::kNoTarget;
    }
    at = std::move(next);
  }
  folder = std::move(at);
  return BelowStatus::kDone;
}

BelowStatus EnterFolders(const FolderHandle& from, const std::vector<std::string_view>& components,
                         FolderHandle& folder) {
  folder = FolderHandle();
  const FolderHandle* at = &from;
  for (std::string_view component : components) {
    const std::string name(component);
    FolderHandle next;
    const BelowStatus status = EnterFolder(*at, name.c_str(), next);
    if (status != BelowStatus::kDone) {
      folder = FolderHandle();
      return status;
    }
    folder = std::move(next);
    at = &folder;
  }
  return BelowStatus::kDone;
}

bool OpenFoldersBelow(const FolderHandle& from, const std::vector<std::string_view>& components,
                      FolderHandle& folder) {
  folder = FolderHandle();
  FileHandle at = from.Get();
  for (std::string_view component : components) {
    const std::string name(component);
    FolderHandle next(OpenFolderAt(at, name.c_str()));
    if (!next.IsOpen()) {
      folder = FolderHandle();
      return false;
    }
    folder = std::move(next);
    at = folder.Get();
  }
  return folder.IsOpen();
}

}  // namespace kvr
