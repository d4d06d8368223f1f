// Separator conversion for payload texts and entry names.
#include "frontend/native_path.h"

#include "util/path.h"

namespace kvr {

void ToNativeSeparators(std::string& path) {
  for (char& c : path) {
    if (c == '\\') c = kNativePaths.separator;
  }
}

std::string EntryPathBelowTarget(std::string_view storedName) {
  std::string path(storedName);
  ToNativeSeparators(path);
  size_t start = 0;
  while (start < path.size() && path[start] == kNativePaths.separator) ++start;
  return path.substr(start);
}

}  // namespace kvr
