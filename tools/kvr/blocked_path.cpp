// Looks without following the last link (a link to a folder counts as a folder: the engine's own
// checks decide about links).
#include "kvr/blocked_path.h"

#include <filesystem>
#include <system_error>

#include "kvr/display_text.h"

namespace kvr::tool {

namespace fs = std::filesystem;

std::string BlockedFolderReason(const std::string& path, bool isFolder) {
  std::error_code ec;
  for (fs::path folder = isFolder ? fs::path(path) : fs::path(path).parent_path();
       !folder.empty() && folder != folder.root_path(); folder = folder.parent_path()) {
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (!fs::exists(status)) continue;
    if (fs::is_directory(status) || fs::is_symlink(status)) return {};
    return "'" + ShortPath(folder.string()) + "' is not a folder";
  }
  return {};
}

std::string BlockedFileReason(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status))
    return "'" + ShortPath(path) + "' exists and is not a regular file";
  return BlockedFolderReason(path, false);
}

}  // namespace kvr::tool
