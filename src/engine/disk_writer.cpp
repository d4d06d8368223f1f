// Output paths and the files behind them: planning a stored name's place below the target folder,
// creating its folders and file component by component, and closing it with its times and
// attributes.
#include "engine/disk_writer.h"

#include <algorithm>

#include "platform/attributes.h"
#include "platform/file_time.h"
#include "platform/fs_paths.h"
#include "util/path.h"

namespace kvr {
namespace {

// Attribute modes of ExtractOptions.
constexpr uint32_t kAttributesAsStored = 0;
constexpr uint32_t kAttributesWithoutArchive = 1;
constexpr uint32_t kAttributesWithArchive = 2;

// Splits a stored name at '\' into its components; false for a ".." component. Empty and "."
// components are dropped.
bool SafeComponents(std::string_view name, std::vector<std::string>& parts) {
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
}

void DiskWriter::Reset() {
  Close(false);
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

BelowStatus DiskWriter::EnterFolders(const std::vector<std::string_view>& components) {
  BelowStatus status = OpenBaseFolder(base_, folder_);
  if (status == BelowStatus::kDone) status = kvr::EnterFolders(folder_, components);
  return status;
}

BelowStatus DiskWriter::CreateFolder(const OutputTarget& target) {
  if (target.callerPath) return EnsureFolder(target.path) ? BelowStatus::kDone : BelowStatus::kFailed;
  const BelowStatus status = EnterFolders(Views(target.components, target.components.size()));
  folder_ = FolderHandle();
  return status;
}

BelowStatus DiskWriter::CreateFile(const OutputTarget& target) {
  Close(false);
  if (target.callerPath) {
    file_ = CreateOutputFile(target.path);
    callerPath_ = target.path;
    return file_ != kInvalidFile ? BelowStatus::kDone : BelowStatus::kFailed;
  }
  // A file needs a name of its own; a bare name without a target folder has no folder to go to.
  if (target.isFolder || target.components.empty() || (base_.empty() && target.components.size() == 1))
    return BelowStatus::kFailed;
  const size_t folders = target.components.size() - 1;
  BelowStatus status = EnterFolders(Views(target.components, folders));
  if (status == BelowStatus::kDone) status = CreateFileIn(folder_, target.components[folders], file_);
  if (status == BelowStatus::kDone)
    fileName_ = target.components[folders];
  else
    folder_ = FolderHandle();
  return status;
}

bool DiskWriter::Write(const uint8_t* data, size_t size) {
  if (WriteBytes(data, size, file_) != int64_t(size)) return errors_.Fail(ERR_WRITE);
  return true;
}

void DiskWriter::Finish(const FileEntry& entry) {
  if (restoreFileTimes_ && entry.hasFileTimes) {
    FileTime creation = 0, access = 0, write = 0;
    LocalToUtc(entry.creationTime, creation);
    LocalToUtc(entry.accessTime, access);
    LocalToUtc(entry.writeTime, write);
    SetFileTimes(file_, &creation, &access, &write);
  } else {
    SetTimesFromDos(file_, DosDateTime::FromPacked(entry.dosTime));
  }
  switch (attributeMode_) {
    case kAttributesAsStored: SetAttributesOf(file_, entry.attributes); break;
    case kAttributesWithoutArchive: SetAttributesOf(file_, entry.attributes & ~kAttrArchive); break;
    case kAttributesWithArchive: SetAttributesOf(file_, entry.attributes | kAttrArchive); break;
    default: break;
  }
  Close(false);
}

void DiskWriter::Close(bool remove) {
  if (file_ != kInvalidFile) {
    CloseFile(file_);
    file_ = kInvalidFile;
    if (remove && !fileName_.empty()) DeleteFileIn(folder_, fileName_);
    if (remove && !callerPath_.empty()) DeleteFileAt(callerPath_.c_str());
  }
  folder_ = FolderHandle();
  fileName_.clear();
  callerPath_.clear();
}

}  // namespace kvr
