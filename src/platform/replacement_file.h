// A new file written under a temporary name in the folder of the file it replaces, and renamed over
// that name only once it is complete: a failed or interrupted write leaves the old file (and every
// hard link to it) as it was, and the new file never inherits the old one's owner or permissions.
#pragma once

#include <string>
#include <string_view>

#include "platform/below_folder.h"
#include "platform/file.h"
#include "platform/pending_removal.h"

namespace kvr {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile() { Discard(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Checks that `name` inside `folder` is free or a regular file (kUnsafe for a symbolic link, kFailed
  // for anything else or a name the folder cannot hold), then creates the temporary file exclusively,
  // with permissions from the umask. A stop signal that ends the process removes it. `folder` must
  // stay open until Commit or Discard.
  BelowStatus Create(const FolderHandle& folder, std::string_view name);
  bool IsOpen() const { return file_ != kInvalidFile; }
  FileHandle Handle() const { return file_; }
  // Closes the file and renames it to its name: over an existing file when `replace`, otherwise only
  // when the name is still free. 0, or the errno value (the temporary file is removed then).
  int Commit(bool replace);
  // Closes and removes the temporary file.
  void Discard();

 private:
  void Forget();

  FileHandle folder_ = kInvalidFile;
  FileHandle file_ = kInvalidFile;
  std::string name_;
  char temporary_[kPendingNameSize] = {};
};

}  // namespace kvr
