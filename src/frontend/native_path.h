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
// The absolute path of the run-after `program` (native separators) below `folder`; a relative folder
// is taken from `current`. Empty when no such path exists: the program is empty, names a folder or
// leaves the folder (a ".." component), or a relative folder has no current folder to start from.
std::string ProgramPathBelow(std::string_view folder, std::string_view program, std::string_view current);

}  // namespace kvr
