// Where an entry goes and whether it may go there: the native output path under the target folder
// (refusing names that would leave it), the overwrite question, and the freshen/update test.
#include <vector>

#include "engine/archive_engine.h"
#include "platform/attributes.h"
#include "platform/file_info.h"
#include "platform/file_time.h"
#include "platform/fs_paths.h"
#include "util/path.h"

namespace kvr {
namespace {

// Splits a stored name at '\' into its components; false for a ".." component. Empty and "."
// components are dropped.
bool SafeComponents(std::string_view name, std::vector<std::string_view>& parts) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('\\', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return true;
}

// False when an existing component below the base is a symbolic link: following it could lead
// outside the target folder.
bool NoLinkBelow(const std::string& base, const std::vector<std::string_view>& parts) {
  std::string path = base;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path += kNativePaths.separator;
    path += parts[i];
    FileInfo info;
    if (!QueryFileInfo(path.c_str(), info)) return true;  // nothing below a missing component exists
    if (info.isSymbolicLink) return false;
  }
  return true;
}

}  // namespace

bool ArchiveEngine::BuildOutputPath(const std::string& storedName, std::string& outputPath) const {
  std::string name = storedName;
  for (char& c : name)
    if (c == '/') c = '\\';
  if (!extractOptions_.keepPaths) {
    name = CopyFileName(name, kWindowsPaths);
  } else {
    if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    if (!stripPrefix_.empty() && name.starts_with(stripPrefix_))
      name.erase(0, std::min(name.size(), stripPrefix_.size() + 1));
  }
  std::vector<std::string_view> parts;
  if (!SafeComponents(name, parts) || !NoLinkBelow(outputBase_, parts)) return false;
  const bool isFolder = name.empty() || name.back() == '\\';
  if (parts.empty() && !isFolder) return false;  // a file needs a name of its own
  outputPath = outputBase_;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) outputPath += kNativePaths.separator;
    outputPath += parts[i];
  }
  if (isFolder && !parts.empty()) outputPath += kNativePaths.separator;
  return true;
}

int ArchiveEngine::CheckOverwrite(const FileEntry& entry, std::string& outputPath) {
  if (!FileExists(outputPath.c_str()) || !callbacks_.askOverwrite) return kOverwriteReplace;
  if (extractOptions_.overwriteWithoutPrompt || entry.IsDirectory()) return kOverwriteReplace;
  FileInfo info;
  QueryFileInfo(outputPath.c_str(), info);
  FindData existing;
  existing.attributes = info.attributes;
  existing.creationTime = info.changeTime;
  existing.accessTime = info.accessTime;
  existing.writeTime = info.writeTime;
  existing.size = info.size;
  existing.fileName = outputPath;
  FindData incoming;
  incoming.attributes = entry.attributes;
  FileTime entryTime = 0;
  DosToUtc(DosDateTime::FromPacked(entry.dosTime), entryTime);
  incoming.creationTime = incoming.accessTime = incoming.writeTime = entryTime;
  incoming.size = entry.unpackedSize;
  incoming.fileName = entry.name;
  const int answer = callbacks_.askOverwrite.function(callbacks_.askOverwrite.userValue, existing, incoming);
  if (answer == kOverwriteReplace) ResetAttributes(outputPath.c_str());
  if (answer == kOverwriteRename) outputPath = existing.fileName;
  return answer;
}

bool ArchiveEngine::CheckNewer(const std::string& outputPath, const FileEntry& entry) {
  const bool update = extractOptions_.overwriteMode == kOverwriteUpdate;
  if (entry.IsDirectory() || !FileExists(outputPath.c_str())) return update;
  FileInfo info;
  if (!QueryFileInfo(outputPath.c_str(), info)) return SetError(ERR_FILE_ACCESS), false;
  if (extractOptions_.restoreFileTimes && entry.hasFileTimes) {
    FileTime entryUtc = 0;
    return LocalToUtc(entry.writeTime, entryUtc) && entryUtc > info.writeTime;
  }
  DosDateTime existing;
  if (!UtcToDos(info.writeTime, existing)) existing = DosDateTime{0x0041, 0};
  return int32_t(entry.dosTime) > int32_t(existing.Packed());
}

}  // namespace kvr
