// What `kvr a` puts into an archive: every file and folder below the paths given, named relative to
// each path's parent, folders before their contents and names in byte order, so the same tree always
// gives the same archive. Symbolic links found inside folders (unless followed), special files,
// excluded names and the archive's own files are left out; names the archive cannot hold, or that
// two items would share, are refused before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::tool {

struct SourceItem {
  std::string path;  // as found on disk
  std::string name;  // stored name, '/' separators, no leading separator, no "." or ".." parts
  bool isFolder = false;
  uint64_t size = 0;  // of a file, as the walk saw it
};

struct SourceScan {
  std::vector<SourceItem> items;
  std::vector<std::string> notes;     // left out by rule (links, special files, the archive itself)
  std::vector<std::string> warnings;  // could not be read: left out, the run ends with status 1
  std::vector<std::string> refusals;  // names that cannot be stored as they are: nothing may be written
  std::string error;  // a path given on the command line that cannot be read; the scan stops there
};

struct SourceOptions {
  std::vector<std::string> skipFiles;  // existing files that must not be added (the archive and its volumes)
  std::vector<std::string> excludes;   // wildcards: on the whole stored name when they hold a '/', else on the last part
  bool followLinks = false;            // links inside folders are stored as what they lead to
};

// The name a path given on the command line is stored under; empty for a root, "." or "..", whose
// contents go to the top level of the archive.
std::string TopLevelName(std::string_view path);

// Whether a stored name ('/' separators) is excluded by one of `patterns`.
bool IsExcluded(std::string_view name, const std::vector<std::string>& patterns);

SourceScan CollectSources(const std::vector<std::string>& paths, const SourceOptions& options);

}  // namespace kvr::tool
