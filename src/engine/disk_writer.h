// The disk writer: everything an extraction does to the file system. It maps stored names to paths
// below the target folder (refusing names that would leave it), decides with the caller whether an
// existing file is replaced, creates folders one path component at a time without following links,
// writes each file under a temporary name beside its target, and puts it in place (with its times
// and attributes or permissions) only once it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/callbacks.h"
#include "engine/error_sink.h"
#include "engine/file_entry.h"
#include "engine/records.h"
#include "platform/below_folder.h"
#include "platform/file.h"
#include "platform/replacement_file.h"

namespace kvr {

// Where one entry goes.
struct OutputTarget {
  std::string path;                     // the native path callers see
  std::vector<std::string> components;  // the path below the target folder, one folder or file name each
  bool isFolder = false;
  bool callerPath = false;  // `path` was chosen by the caller (a rename answer) and is used as given
};

// What happens to an existing file of the entry's name.
enum class WriteDecision {
  kWrite,         // create or replace it
  kSkip,          // the caller keeps the existing file; the entry is still decoded and reported
  kKeepExisting,  // freshen/update: the existing file is not older, so the entry is passed over
  kCancel,        // the caller cancelled the run
  kFailed,        // the existing file could not be examined (a code is stored)
};

// What becomes of a file that was not finished.
enum class Unfinished {
  kDiscard,    // removed; whatever had its name stays
  kKeepIfNew,  // kept under its name unless a file of that name exists
};

class DiskWriter {
 public:
  explicit DiskWriter(ErrorSink errors) : errors_(errors) {}
  ~DiskWriter() { Close(Unfinished::kDiscard); }
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;

  // Takes the target folder, the prefix to strip and the overwrite, time and attribute modes.
  void Configure(const ExtractOptions& options, std::string targetFolder, std::string stripPrefix);
  void Reset();

  // The target of a stored name ('\' separated); false when the name would leave the target folder
  // or a file has no name of its own. Nothing on disk is looked at.
  bool Plan(const std::string& storedName, OutputTarget& target) const;
  // Asks the caller about an existing file as the overwrite mode says; a rename answer changes
  // `target` to the path the caller chose.
  WriteDecision Decide(const FileEntry& entry, OutputTarget& target, EngineCallbacks& callbacks);

  // Creates the folders of a directory entry. kUnsafe: a component is a link; kNoTarget: the target
  // folder cannot be used at all. Stored permissions wait for ApplyFolderPermissions, so that a folder
  // its owner may not write to still receives its files.
  BelowStatus CreateFolder(const OutputTarget& target, const FileEntry& entry);
  // Gives the folders made in this run their stored permissions, deepest first.
  void ApplyFolderPermissions();
  // Starts the file of a file entry (under a temporary name), with its missing folders. kFailed: an
  // existing entry of its name is not a regular file, or the path cannot be used.
  BelowStatus CreateFile(const OutputTarget& target);
  bool IsOpen() const { return output_.IsOpen(); }
  // False with ERR_WRITE on a short write.
  bool Write(const uint8_t* data, size_t size);
  // Restores the entry's times and attributes and puts the file in place of any old one; false with
  // ERR_FILE_ACCESS when that fails.
  bool Finish(const FileEntry& entry);
  void Close(Unfinished what);

 private:
  WriteDecision AskOverwrite(const FileEntry& entry, OutputTarget& target, EngineCallbacks& callbacks);
  WriteDecision CheckNewer(const FileEntry& entry, const std::string& path);
  // The open folder that holds the first `count` components, walked to (or reused) from the target.
  BelowStatus FolderOf(const std::vector<std::string>& components, size_t count, const FolderHandle*& folder);
  BelowStatus CreateCallerFile(const std::string& path);
  bool RestoresAttributes() const;
  void RestoreAttributes(FileHandle file, const FileEntry& entry) const;

  // A folder below the target and the permissions it gets once the run's files are written.
  struct FolderPermissions {
    std::vector<std::string> components;
    uint32_t permissions;
  };

  ErrorSink errors_;
  std::string base_;
  std::string stripPrefix_;
  bool keepPaths_ = false;
  uint32_t overwriteMode_ = kOverwriteAsk;
  bool overwriteWithoutPrompt_ = false;
  bool restoreFileTimes_ = false;
  uint32_t attributeMode_ = 0;

  FolderHandle target_;                      // opened at the first entry written
  FolderHandle walked_;                      // the folder of the last entry below the target
  std::vector<std::string> walkedComponents_;  // its path below the target
  FolderHandle callerFolder_;                // the folder of a path the caller chose
  ReplacementFile output_;
  std::vector<FolderPermissions> folderPermissions_;
};

}  // namespace kvr
