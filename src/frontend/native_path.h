// Paths from the payload and from archive entries come in the Windows form ("\" between folders);
// this turns them into native paths before they reach the file system.
#pragma once

#include <string>
#include <string_view>

namespace kvr {

// Every "\" becomes the native separator (no change on a system whose separator is "\").
void ToNativeSeparators(std::string& path);
// A stored entry name as a path below the target folder: native separators, leading ones dropped.
std::string EntryPathBelowTarget(std::string_view storedName);

}  // namespace kvr
