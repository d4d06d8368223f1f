// Whether an entry may replace what is on disk: the caller's answer in ask mode, the age test in
// freshen and update modes. Only looks; the writer's create step does all changing.
#include "engine/disk_writer.h"
#include "platform/file_info.h"
#include "platform/file_time.h"
#include "platform/fs_paths.h"

namespace kvr {
namespace {

// The last-write time that stands in for an existing file's time that has no MS-DOS form.
constexpr DosDateTime kEarliestDosTime{0x0041, 0};

FindData ExistingFileData(const std::string& path) {
  FileInfo info;
  QueryFileInfo(path.c_str(), info);
  return FindDataOf(path, info);
}

FindData IncomingFileData(const FileEntry& entry) {
  FindData incoming;
  incoming.attributes = entry.attributes;
  FileTime entryTime = 0;
  DosToUtc(DosDateTime::FromPacked(entry.dosTime), entryTime);
  incoming.creationTime = incoming.accessTime = incoming.writeTime = entryTime;
  incoming.size = entry.unpackedSize;
  incoming.fileName = entry.name;
  return incoming;
}

}  // namespace

WriteDecision DiskWriter::Decide(const FileEntry& entry, OutputTarget& target, EngineCallbacks& callbacks) {
  if (overwriteMode_ == kOverwriteFreshen || overwriteMode_ == kOverwriteUpdate) return CheckNewer(entry, target.path);
  return AskOverwrite(entry, target, callbacks);
}

WriteDecision DiskWriter::AskOverwrite(const FileEntry& entry, OutputTarget& target, EngineCallbacks& callbacks) {
  if (!FileExists(target.path.c_str()) || overwriteWithoutPrompt_ || entry.IsDirectory()) return WriteDecision::kWrite;
  FindData existing = ExistingFileData(target.path);
  switch (callbacks.AskOverwrite(existing, IncomingFileData(entry))) {
    case kOverwriteReplace:
      return WriteDecision::kWrite;
    case kOverwriteRename:
      target.path = existing.fileName;
      target.callerPath = true;
      return WriteDecision::kWrite;
    case kOverwriteCancel:
      return WriteDecision::kCancel;
    default:
      return WriteDecision::kSkip;
  }
}

WriteDecision DiskWriter::CheckNewer(const FileEntry& entry, const std::string& path) {
  const bool update = overwriteMode_ == kOverwriteUpdate;
  const WriteDecision absent = update ? WriteDecision::kWrite : WriteDecision::kKeepExisting;
  if (entry.IsDirectory() || !FileExists(path.c_str())) return absent;
  FileInfo info;
  if (!QueryFileInfo(path.c_str(), info)) return errors_.Fail(ERR_FILE_ACCESS), WriteDecision::kFailed;
  bool newer;
  if (restoreFileTimes_ && entry.hasFileTimes) {
    FileTime entryUtc = 0;
    newer = LocalToUtc(entry.writeTime, entryUtc) && entryUtc > info.writeTime;
  } else {
    DosDateTime existing;
    if (!UtcToDos(info.writeTime, existing)) existing = kEarliestDosTime;
    newer = int32_t(entry.dosTime) > int32_t(existing.Packed());
  }
  return newer ? WriteDecision::kWrite : WriteDecision::kKeepExisting;
}

}  // namespace kvr
