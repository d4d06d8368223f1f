// The walk behind `kvr a`: std::filesystem with error codes (never exceptions), links not followed
// below the top level unless asked (then folders already open on the way down are not entered again,
// so a link to a parent cannot make the walk endless), the files to skip recognised by device and inode.
#include "kvr/source_list.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "archiver/entry_text.h"
#include "kvr/display_text.h"
#include "platform/file_info.h"
#include "util/path.h"

namespace kvr::tool {
namespace {

namespace fs = std::filesystem;

// QueryTarget is given the path as it stands, and the identity is whatever it reports. The result
// is false when the path cannot be queried.
bool IdentityOf(const std::string& path, FileIdentity& identity) {
  TargetInfo target;
  if (QueryTarget(path.c_str(), target) != 0) return false;
  identity = target.identity;
  return true;
}

std::string Quoted(const std::string& path) { return "'" + Printable(path) + "'"; }

// ASCII letters folded, for names that only a file system which ignores case would merge.
std::string FoldCase(std::string text) {
  // Only A to Z change. Other bytes, including UTF-8 sequences, pass through unchanged.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

class Walker {
 public:
  Walker(SourceScan& scan, const SourceOptions& options) : scan_(scan), options_(options) {
    // A skip file that cannot be queried, such as an archive not yet created, is dropped without
    // notice and so never matches.
    for (const std::string& path : options.skipFiles) {
      FileIdentity identity;
      if (IdentityOf(path, identity)) skip_.insert(identity);
    }
  }

  void AddTopLevel(const std::string& path) {
    std::error_code ec;
    // fs::status follows a link named at the top level, so it is stored as what it leads to even
    // without --follow.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
      // exists is also false when status failed. The status error is reported when there is one,
      // otherwise no-such-file.
      Fail(path, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
      return;
    }
    const std::string name = TopLevelName(path);
    // An empty name, from a path such as '.' or '/', is never excluded. The folder's contents are
    // then stored without a prefix.
    if (!name.empty() && IsExcluded(name, options_.excludes)) return;
    AddFound(path, name, status);
  }

 private:
  // A file or folder (links already followed where they are to be).
  void AddFound(const std::string& path, const std::string& name, const fs::file_status& status) {
    if (fs::is_directory(status)) {
      FileIdentity identity;
      const bool known = IdentityOf(path, identity);
      // Only folders on the current chain of open folders are refused. When the identity cannot be
      // read, the folder is walked without this guard.
      if (known && open_.count(identity) != 0) {
        Note("skipping " + Quoted(path) + ": a link back to a folder that contains it");
        return;
      }
      // With an empty name the folder itself gets no item. A false result means it was refused or
      // was a duplicate, and its contents are then not walked.
      if (!name.empty() && !AddItem(path, name, true, 0)) return;
      if (known) open_.insert(identity);
      Walk(path, name.empty() ? std::string() : name + "/");
      // The identity is removed after the walk, so the same folder reached again through a sibling
      // link is walked a second time under that other name.
      if (known) open_.erase(identity);
    } else if (fs::is_regular_file(status)) {
      if (IsSkipped(path)) {
        Note("skipping " + Quoted(path) + ": it is the archive being written");
        return;
      }
      std::error_code ec;
      const uintmax_t size = fs::file_size(path, ec);
      // A size that cannot be read is recorded as 0 rather than leaving the file out.
      AddItem(path, name, false, ec ? 0 : uint64_t(size));
    } else {
      Note("skipping " + Quoted(path) + ": not a regular file or folder");
    }
  }

  void Walk(const std::string& folder, const std::string& prefix) {
    std::vector<std::pair<std::string, std::string>> children;  // name, path
    std::error_code ec;
    // Children are collected first so they can be sorted. A listing error ends the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      children.emplace_back(it->path().filename().string(), it->path().string());
    // When a listing fails partway, only the warning remains and the children already collected
    // are dropped.
    if (ec) return Unreadable(folder, ec);
    // The pairs sort by name first, so entries come out in a fixed order whatever order the file
    // system returns them in.
    std::sort(children.begin(), children.end());
    for (const auto& [name, path] : children) {
      // Excludes are tested on the stored name before any status call, so an excluded child is
      // never touched.
      if (IsExcluded(prefix + name, options_.excludes)) continue;
      // symlink_status describes the link itself, so a link is seen here before it is followed.
      fs::file_status status = fs::symlink_status(path, ec);
      if (ec) {
        Unreadable(path, ec);
        continue;
      }
      if (fs::is_symlink(status)) {
        if (!options_.followLinks) {
          Note("skipping symbolic link " + Quoted(path) + " (--follow stores what it leads to)");
          continue;
        }
        // Only now is the link followed. A dangling link fails exists and is reported as
        // no-such-file.
        status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
          Unreadable(path, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
          continue;
        }
      }
      AddFound(path, prefix + name, status);
    }
  }

  // False when the item was left out.
  bool AddItem(const std::string& path, const std::string& name, bool isFolder, uint64_t size) {
    if (name.find('\\') != std::string::npos) {
      Refuse(path, "a '\\' in a name would be read as a folder separator");
      return false;
    }
    if (const NameFit fit = CheckStoredName(name, false); fit != NameFit::kFits) {
      Refuse(path, NameFitText(fit));
      return false;
    }
    // Items are keyed by where they would land when extracted, so different names that extract to
    // one place clash here.
    const std::string place = ExtractedPlace(name);
    const auto [it, fresh] = places_.emplace(place, Placed{path, isFolder});
    if (!fresh) {
      // The same item listed twice is stored once; two folders with one name are merged; anything
      // else is a clash.
      if (SameItem(path, it->second.path)) {
        Note(Quoted(path) + " is listed more than once: stored once");
        return false;
      }
      // Returning true lets the second folder's contents be walked into the merged folder.
      if (isFolder && it->second.isFolder) return true;
      Refuse(path, "its name '" + Printable(name) + "' is taken by " + Quoted(it->second.path));
      return false;
    }
    // This is reached only for a new place. The case-folded map keeps the first path, and the
    // second item is still stored, with only a note.
    const auto [folded, unique] = folded_.emplace(FoldCase(place), path);
    if (!unique)
      Note(Quoted(path) + " and " + Quoted(folded->second) +
           " differ only in case: where case is ignored, one would replace the other when extracted");
    scan_.items.push_back({path, name, isFolder, size});
    return true;
  }

  static bool SameItem(const std::string& one, const std::string& other) {
    FileIdentity a;
    FileIdentity b;
    // Equal strings count as the same item without any query. Otherwise both identities must be
    // readable and equal.
    return one == other || (IdentityOf(one, a) && IdentityOf(other, b) && a == b);
  }

  bool IsSkipped(const std::string& path) const {
    FileIdentity identity;
    // When there are no skip files, no identity is queried.
    return !skip_.empty() && IdentityOf(path, identity) && skip_.count(identity) != 0;
  }

  void Note(std::string text) { scan_.notes.push_back(std::move(text)); }
  void Unreadable(const std::string& path, const std::error_code& ec) {
    scan_.warnings.push_back("cannot read " + Quoted(path) + ": " + ec.message());
  }
  void Refuse(const std::string& path, const std::string& reason) {
    scan_.refusals.push_back("cannot store " + Quoted(path) + ": " + reason);
  }
  void Fail(const std::string& path, const std::error_code& ec) {
    // Only the first failure is kept, and CollectSources stops at it.
    if (scan_.error.empty()) scan_.error = "cannot read " + Quoted(path) + ": " + ec.message();
  }

  struct Placed {
    std::string path;
    bool isFolder = false;
  };

  SourceScan& scan_;
  const SourceOptions& options_;
  std::set<FileIdentity> skip_;
  std::set<FileIdentity> open_;                  // folders being walked, outermost first
  std::map<std::string, Placed> places_;         // where each item would be extracted
  std::map<std::string, std::string> folded_;    // the same, case folded, to the first path
};

}  // namespace

std::string TopLevelName(std::string_view path) {
  // For example, 'dir/sub/' normalises to 'dir/sub/', loses its trailing slash and gives 'sub'.
  // 'a/..' normalises to '.' and '/' keeps its single character, so both give an empty name.
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::string name = fs::path(text).filename().string();
  if (name.empty() || name == "." || name == ".." || name == "/") return {};
  return name;
}

bool IsExcluded(std::string_view name, const std::vector<std::string>& patterns) {
  // A pattern containing '/' is matched against the whole stored name, any other pattern only
  // against the last part. For example, '*.o' is tested on 'a.o' for 'src/a.o'.
  const size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
    const bool whole = pattern.find('/') != std::string::npos;
    return MatchWildcard(whole ? name : last, pattern);
  });
}

SourceScan CollectSources(const std::vector<std::string>& paths, const SourceOptions& options) {
  SourceScan scan;
  Walker walker(scan, options);
  for (const std::string& path : paths) {
    // The error is checked before each path, so the first top-level path that cannot be read ends
    // the scan, keeping what was collected up to it.
    if (!scan.error.empty()) break;
    walker.AddTopLevel(path);
  }
  return scan;
}

}  // namespace kvr::tool
