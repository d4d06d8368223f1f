// Creating folders and files below a folder the caller chose, one path component at a time: each
// component is opened relative to the handle of the one before it and never through a symbolic link,
// so nothing placed inside the folder can lead a write out of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace kvr {

enum class BelowStatus {
  kDone,
  kUnsafe,  // a component is a symbolic link or not a folder
  kFailed,  // any other failure
};

// An open folder handle, closed with the object.
class FolderHandle {
 public:
  FolderHandle() = default;
  explicit FolderHandle(FileHandle handle) : handle_(handle) {}
  ~FolderHandle();
  FolderHandle(FolderHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalidFile; }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  FileHandle Get() const { return handle_; }
  bool IsOpen() const { return handle_ != kInvalidFile; }

 private:
  FileHandle handle_ = kInvalidFile;
};

// Opens `base` (created with its parents when missing; an empty base is the current folder). Links
// in the base itself are followed: the caller named it.
BelowStatus OpenBaseFolder(const std::string& base, FolderHandle& folder);
// Steps from `folder` into each of `components`, creating the missing ones. A component that exists
// as anything but a real folder, or any error other than "does not exist", stops the walk.
BelowStatus EnterFolders(FolderHandle& folder, const std::vector<std::string_view>& components);
// Creates or truncates `name` inside `folder` for writing; an existing read-only file is made
// writable first. A symbolic link or a folder of that name is refused.
BelowStatus CreateFileIn(const FolderHandle& folder, std::string_view name, FileHandle& file);

// Deletes the file `name` inside `folder` (never a folder): 0, or the errno value.
int DeleteFileIn(const FolderHandle& folder, std::string_view name);

}  // namespace kvr
