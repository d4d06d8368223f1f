// Output paths and the files behind them: planning a stored name's place below the target folder,
// creating its folders component by component from one target folder handle, and putting each
// finished file in place with its times and attributes; folders get their permissions at the end.
#include "engine/disk_writer.h"

#include <algorithm>

#include "platform/attributes.h"
#include "platform/file_time.h"
#include "util/path.h"

namespace kvr {
namespace {

// Attribute modes of ExtractOptions (0: as stored).
constexpr uint32_t kAttributesWithoutArchive = 1;
constexpr uint32_t kAttributesWithArchive = 2;
// Splits a stored name at '\' into its components; false for a ".." component or a control
// character. Empty and "." components are dropped.
bool SafeComponents(std::string_view name, std::vector<std::string>& parts) {
  if (HasControlCharacter(name)) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('\\', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return true;
}

std::vector<std::string_view> Views(const std::vector<std::string>& parts, size_t count) {
  return std::vector<std::string_view>(parts.begin(), parts.begin() + std::ptrdiff_t(count));
}

}  // namespace

void DiskWriter::Configure(const ExtractOptions& options, std::string targetFolder, std::string stripPrefix) {
  base_ = std::move(targetFolder);
  stripPrefix_ = std::move(stripPrefix);
  keepPaths_ = options.keepPaths != 0;
  overwriteMode_ = options.overwriteMode;
  overwriteWithoutPrompt_ = options.overwriteWithoutPrompt != 0;
  restoreFileTimes_ = options.restoreFileTimes != 0;
  attributeMode_ = options.attributeMode;
  target_ = FolderHandle();
  walked_ = FolderHandle();
  walkedComponents_.clear();
  folderPermissions_.clear();
}

void DiskWriter::Reset() {
  Close(Unfinished::kDiscard);
  Configure(ExtractOptions{}, {}, {});
}

bool DiskWriter::Plan(const std::string& storedName, OutputTarget& target) const {
  std::string name = storedName;
  for (char& c : name)
    if (c == '/') c = '\\';
  if (!keepPaths_) {
    name = CopyFileName(name, kWindowsPaths);
  } else {
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    if (!stripPrefix_.empty() && name.starts_with(stripPrefix_))
      name.erase(0, std::min(name.size(), stripPrefix_.size() + 1));
  }
  target = OutputTarget{};
  if (!SafeComponents(name, target.components)) return false;
  target.isFolder = name.empty() || name.back() == '\\';
  if (target.components.empty() && !target.isFolder) return false;  // a file needs a name of its own
  target.path = base_;
  for (size_t i = 0; i < target.components.size(); ++i) {
    if (i > 0) target.path += kNativePaths.separator;
    target.path += target.components[i];
  }
  if (target.isFolder && !target.components.empty()) target.path += kNativePaths.separator;
  return true;
}

BelowStatus DiskWriter::FolderOf(const std::vector<std::string>& components, size_t count,
                                 const FolderHandle*& folder) {
  if (!target_.IsOpen() && OpenTargetFolder(base_.empty() ? "." : base_, target_) != BelowStatus::kDone)
    return BelowStatus::kNoTarget;
  folder = &target_;
  if (count == 0) return BelowStatus::kDone;
  // Entries come folder by folder, so the last walk usually serves the next entry as well.
  const bool same = walked_.IsOpen() && walkedComponents_.size() == count &&
                    std::equal(walkedComponents_.begin(), walkedComponents_.end(), components.begin());
  if (!same) {
    walkedComponents_.clear();
    const BelowStatus status = kvr::EnterFolders(target_, Views(components, count), walked_);
    if (status != BelowStatus::kDone) return status;
    walkedComponents_.assign(components.begin(), components.begin() + std::ptrdiff_t(count));
  }
  folder = &walked_;
  return BelowStatus::kDone;
}

// A folder the caller chose keeps the permissions it has.
BelowStatus DiskWriter::CreateFolder(const OutputTarget& target, const FileEntry& entry) {
  Close(Unfinished::kDiscard);
  if (target.callerPath)
    return OpenTargetFolder(target.path, callerFolder_) == BelowStatus::kDone ? BelowStatus::kDone : BelowStatus::kFailed;
  const FolderHandle* folder = nullptr;
  const BelowStatus status = FolderOf(target.components, target.components.size(), folder);
  if (status == BelowStatus::kDone && entry.hasPermissions && RestoresAttributes() && !target.components.empty())
    folderPermissions_.push_back({target.components, entry.permissions});
  return status;
}

// Children before their parents, deepest first: a folder without write or search permission for
// its owner is changed only when nothing below it is left to do. A folder that went away is not made
// again. (A loop per depth rather than a sort keeps the self-extractor small; names are short.)
void DiskWriter::ApplyFolderPermissions() {
  size_t depth = 0;
  for (const FolderPermissions& item : folderPermissions_) depth = std::max(depth, item.components.size());
  for (; depth > 0 && target_.IsOpen(); --depth) {
    for (const FolderPermissions& item : folderPermissions_) {
      FolderHandle folder;
      if (item.components.size() == depth && OpenFoldersBelow(target_, Views(item.components, depth), folder))
        SetPermissionsOf(folder.Get(), item.permissions);
    }
  }
  folderPermissions_.clear();
}

// A path the caller chose is used as given: its folder is opened like a target folder.
BelowStatus DiskWriter::CreateCallerFile(const std::string& path) {
  const std::string name = CopyFileName(path);
  if (name.empty()) return BelowStatus::kFailed;
  if (OpenTargetFolder(CopyFolderPart(path), callerFolder_) != BelowStatus::kDone) return BelowStatus::kFailed;
  return output_.Create(callerFolder_, name);
}

BelowStatus DiskWriter::CreateFile(const OutputTarget& target) {
  Close(Unfinished::kDiscard);
  if (target.callerPath) return CreateCallerFile(target.path);
  // A file needs a name of its own; a bare name without a target folder has no folder to go to.
  if (target.isFolder || target.components.empty() || (base_.empty() && target.components.size() == 1))
    return BelowStatus::kFailed;
  const size_t folders = target.components.size() - 1;
  const FolderHandle* folder = nullptr;
  const BelowStatus status = FolderOf(target.components, folders, folder);
  if (status != BelowStatus::kDone) return status;
  return output_.Create(*folder, target.components[folders]);
}

bool DiskWriter::Write(const uint8_t* data, size_t size) {
  if (WriteBytes(data, size, output_.Handle()) != int64_t(size)) return errors_.Fail(ERR_WRITE);
  return true;
}

bool DiskWriter::RestoresAttributes() const { return attributeMode_ <= kAttributesWithArchive; }

// Stored permission bits win over the attributes; without them only read-only has an effect.
void DiskWriter::RestoreAttributes(FileHandle file, const FileEntry& entry) const {
  if (!RestoresAttributes()) return;
  if (entry.hasPermissions) {
    SetPermissionsOf(file, entry.permissions);
    return;
  }
  uint32_t attributes = entry.attributes;
  if (attributeMode_ == kAttributesWithoutArchive) attributes &= ~kAttrArchive;
  if (attributeMode_ == kAttributesWithArchive) attributes |= kAttrArchive;
  SetAttributesOf(file, attributes);
}

bool DiskWriter::Finish(const FileEntry& entry) {
  const FileHandle file = output_.Handle();
  if (restoreFileTimes_ && entry.hasFileTimes) {
    FileTime creation = 0, access = 0, write = 0;
    LocalToUtc(entry.creationTime, creation);
    LocalToUtc(entry.accessTime, access);
    LocalToUtc(entry.writeTime, write);
    SetFileTimes(file, &creation, &access, &write);
  } else {
    SetTimesFromDos(file, DosDateTime::FromPacked(entry.dosTime));
  }
  RestoreAttributes(file, entry);
  if (output_.Commit(true) != 0) return errors_.Fail(ERR_FILE_ACCESS);
  return true;
}

void DiskWriter::Close(Unfinished what) {
  if (what == Unfinished::kKeepIfNew && output_.IsOpen())
    output_.Commit(false);
  else
    output_.Discard();
}

}  // namespace kvr
