// The walk behind `kvr a`: std::filesystem with error codes (never exceptions), links not followed
// below the top level, the files to skip recognised by device and inode.
#include "kvr/source_list.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "kvr/display_text.h"
#include "platform/file_info.h"

namespace kvr::tool {
namespace {

namespace fs = std::filesystem;

bool IdentityOf(const std::string& path, FileIdentity& identity) {
  TargetInfo target;
  if (QueryTarget(path.c_str(), target) != 0) return false;
  identity = target.identity;
  return true;
}

class Walker {
 public:
  Walker(SourceScan& scan, const std::vector<std::string>& skipFiles) : scan_(scan) {
    for (const std::string& path : skipFiles) {
      FileIdentity identity;
      if (IdentityOf(path, identity)) skip_.insert(identity);
    }
  }

  void AddTopLevel(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
      Fail(path, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
      return;
    }
    const std::string name = TopLevelName(path);
    if (fs::is_directory(status)) {
      if (!name.empty() && !AddItem(path, name, true)) return;
      Walk(path, name.empty() ? std::string() : name + "/");
    } else if (fs::is_regular_file(status)) {
      if (IsSkipped(path)) {
        Warn("skipping '" + Printable(path) + "': it is the archive being written");
      } else {
        AddItem(path, name, false);
      }
    } else {
      Warn("skipping '" + Printable(path) + "': not a regular file or folder");
    }
  }

 private:
  void Walk(const std::string& folder, const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> children;  // name, path
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      children.emplace_back(it->path().filename().string(), it->path().string());
    if (ec) return Fail(folder, ec);
    std::sort(children.begin(), children.end());
    for (const auto& [name, path] : children) {
      if (!scan_.error.empty()) return;
      const fs::file_status status = fs::symlink_status(path, ec);
      if (ec) return Fail(path, ec);
      if (fs::is_symlink(status)) {
        Warn("skipping symbolic link '" + Printable(path) + "'");
      } else if (fs::is_directory(status)) {
        if (AddItem(path, prefix + name, true)) Walk(path, prefix + name + "/");
      } else if (!fs::is_regular_file(status)) {
        Warn("skipping '" + Printable(path) + "': not a regular file or folder");
      } else if (!IsSkipped(path)) {
        AddItem(path, prefix + name, false);
      }
    }
  }

  // False when the item was left out.
  bool AddItem(const std::string& path, const std::string& name, bool isFolder) {
    if (name.find('\\') != std::string::npos) {
      Warn("skipping '" + Printable(path) + "': a name with '\\' cannot be stored");
      return false;
    }
    const auto [it, fresh] = names_.emplace(name, isFolder);
    if (!fresh) {
      // The same folder reached twice (two paths with one name) is merged; anything else is a clash.
      if (isFolder && it->second) return true;
      Warn("skipping '" + Printable(path) + "': an entry named '" + Printable(name) + "' was added already");
      return false;
    }
    scan_.items.push_back({path, name, isFolder});
    return true;
  }

  bool IsSkipped(const std::string& path) const {
    FileIdentity identity;
    return !skip_.empty() && IdentityOf(path, identity) && skip_.count(identity) != 0;
  }

  void Warn(std::string text) { scan_.warnings.push_back(std::move(text)); }
  void Fail(const std::string& path, const std::error_code& ec) {
    if (scan_.error.empty()) scan_.error = "cannot read '" + Printable(path) + "': " + ec.message();
  }

  SourceScan& scan_;
  std::set<FileIdentity> skip_;
  std::map<std::string, bool> names_;  // stored name, is a folder
};

}  // namespace

std::string TopLevelName(std::string_view path) {
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::string name = fs::path(text).filename().string();
  if (name.empty() || name == "." || name == ".." || name == "/") return {};
  return name;
}

SourceScan CollectSources(const std::vector<std::string>& paths, const std::vector<std::string>& skipFiles) {
  SourceScan scan;
  Walker walker(scan, skipFiles);
  for (const std::string& path : paths) {
    if (!scan.error.empty()) break;
    walker.AddTopLevel(path);
  }
  return scan;
}

}  // namespace kvr::tool
