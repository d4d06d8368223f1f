// Folders reached one path component at a time: each component is opened relative to the handle of
// the one before it and never through a link someone else could have planted, so nothing placed in
// a shared or target folder can lead a write elsewhere. A folder inside a folder everyone may write
// to (such as /tmp) must be private to the user; one created there is made so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace kvr {

enum class BelowStatus {
  kDone,
  kUnsafe,     // a component below the target folder is a symbolic link
  kFailed,     // a component is not a folder (or not a regular file), is too long, or cannot be created
  kUntrusted,  // a folder inside a world-writable folder belongs to someone else or others may write it
  kNoTarget,   // the target folder itself cannot be opened or created safely
};

// An open folder handle, closed with the object; remembers whether everyone may write to the folder.
class FolderHandle {
 public:
  FolderHandle() = default;
  explicit FolderHandle(FileHandle handle, bool shared = false) : handle_(handle), shared_(shared) {}
  ~FolderHandle();
  FolderHandle(FolderHandle&& other) noexcept : handle_(other.handle_), shared_(other.shared_) {
    other.handle_ = kInvalidFile;
  }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  FileHandle Get() const { return handle_; }
  bool IsOpen() const { return handle_ != kInvalidFile; }
  bool IsShared() const { return shared_; }
  FileHandle Release() {
    const FileHandle handle = handle_;
    handle_ = kInvalidFile;
    return handle;
  }

 private:
  FileHandle handle_ = kInvalidFile;
  bool shared_ = false;
};

// Opens the target folder `path` from "/" (a relative path from the current folder), creating the
// missing components. A symbolic link on the way is followed only when it belongs to the user or to
// root: another user's link, or a folder that is not private inside a world-writable one, gives
// kUntrusted; any other failure kNoTarget.
BelowStatus OpenTargetFolder(std::string_view path, FolderHandle& folder);
// Steps from `from` into each of `components` in turn, creating the missing ones; `folder` is the
// last one (left closed for no components). A link or non-folder on the way stops the walk.
BelowStatus EnterFolders(const FolderHandle& from, const std::vector<std::string_view>& components,
                         FolderHandle& folder);
// Opens the existing folder `components` below `from`, never through a link and creating nothing.
bool OpenFoldersBelow(const FolderHandle& from, const std::vector<std::string_view>& components,
                      FolderHandle& folder);

}  // namespace kvr
