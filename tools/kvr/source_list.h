// What `kvr a` puts into an archive: every file and folder below the paths given, named relative to
// each path's parent, folders before their contents and names in byte order, so the same tree always
// gives the same archive. Symbolic links found inside folders, special files, names the archive
// cannot hold and the archive's own files are left out with a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvr::tool {

struct SourceItem {
  std::string path;  // as found on disk
  std::string name;  // stored name, '/' separators, no leading separator, no "." or ".." parts
  bool isFolder = false;
};

struct SourceScan {
  std::vector<SourceItem> items;
  std::vector<std::string> warnings;
  std::string error;  // the first path that could not be read; the scan stops there
};

// The name a path given on the command line is stored under; empty for a root, "." or "..", whose
// contents go to the top level of the archive.
std::string TopLevelName(std::string_view path);

// `skipFiles`: existing files that must not be added (the archive being replaced and its volumes).
SourceScan CollectSources(const std::vector<std::string>& paths, const std::vector<std::string>& skipFiles);

}  // namespace kvr::tool
