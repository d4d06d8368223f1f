// Why an output path cannot be created, found by looking at what is on disk: a file where a folder
// must be, or something that is not a regular file where a file goes. Used to name the cause when
// extraction reports an access failure.
#pragma once

#include <string>

namespace kvr::tool {

// "'a/b' is not a folder" for the nearest existing folder of `path` (the path itself included when
// `isFolder`) that is something else; empty when nothing is in the way.
std::string BlockedFolderReason(const std::string& path, bool isFolder);
// Also "'x' exists and is not a regular file" for a file's own path.
std::string BlockedFileReason(const std::string& path);

}  // namespace kvr::tool
