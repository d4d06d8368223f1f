// Separator conversion for payload texts and entry names.
#include "frontend/native_path.h"

#include "util/path.h"

namespace kvr {

// Rewrites the string in place; on a system whose separator is "\" each match is replaced by the
// same character.
void ToNativeSeparators(std::string& path) {
  for (char& c : path) {
    if (c == '\\') c = kNativePaths.separator;
  }
}

std::string EntryPathBelowTarget(std::string_view storedName) {
  std::string path(storedName);
  ToNativeSeparators(path);
  // Dropping leading separators keeps the result relative, so a stored name such as "\dir\a" gives
  // "dir" plus separator plus "a" and cannot point from the root.
  size_t start = 0;
  while (start < path.size() && path[start] == kNativePaths.separator) ++start;
  return path.substr(start);
}

namespace {

bool LeavesFolder(std::string_view path) {
  size_t start = 0;
  // The "<=" lets the last component be checked as well: "a" + separator + ".." yields "a", then
  // "..". After the final component start passes the size and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find(kNativePaths.separator, start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string ProgramPathBelow(std::string_view folder, std::string_view program, std::string_view current) {
  const std::string below = EntryPathBelowTarget(program);
  if (below.empty() || below.back() == kNativePaths.separator || LeavesFolder(below)) return {};
  std::string path;
  // A folder that does not begin with a separator counts as relative and is put behind `current`,
  // which must itself begin with one.
  if (folder.empty() || folder[0] != kNativePaths.separator) {
    if (current.empty() || current[0] != kNativePaths.separator) return {};
    path = current;
    AddSeparator(path);
  }
  path += folder;
  AddSeparator(path);
  return path + below;
}

}  // namespace kvr
