// The disk writer: everything an extraction does to the file system. It maps stored names to paths
// below the target folder (refusing names that would leave it), decides with the caller whether an
// existing file is replaced, creates folders and files one path component at a time without
// following links, writes the decoded bytes, and restores times and attributes.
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

class DiskWriter {
 public:
  explicit DiskWriter(ErrorSink errors) : errors_(errors) {}
  ~DiskWriter() { Close(false); }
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

  // Creates the folders of a directory entry. kUnsafe: a component is a link or not a folder.
  BelowStatus CreateFolder(const OutputTarget& target);
  // Creates (or truncates) the file of a file entry, with its missing folders.
  BelowStatus CreateFile(const OutputTarget& target);
  bool IsOpen() const { return file_ != kInvalidFile; }
  // False with ERR_WRITE on a short write.
  bool Write(const uint8_t* data, size_t size);
  // Restores the entry's times and attributes and closes the file.
  void Finish(const FileEntry& entry);
  // Closes the file as it is; `remove` deletes it.
  void Close(bool remove);

 private:
  WriteDecision AskOverwrite(const FileEntry& entry, OutputTarget& target, EngineCallbacks& callbacks);
  WriteDecision CheckNewer(const FileEntry& entry, const std::string& path);
  BelowStatus EnterFolders(const std::vector<std::string_view>& components);

  ErrorSink errors_;
  std::string base_;
  std::string stripPrefix_;
  bool keepPaths_ = false;
  uint32_t overwriteMode_ = kOverwriteAsk;
  bool overwriteWithoutPrompt_ = false;
  bool restoreFileTimes_ = false;
  uint32_t attributeMode_ = 0;

  FolderHandle folder_;  // the folder of the open file
  std::string fileName_;  // its name there; empty for a file opened by a caller's path
  std::string callerPath_;
  FileHandle file_ = kInvalidFile;
};

}  // namespace kvr
