// Scratch files: nameless, owner-only files for data that outgrows memory on its way somewhere else.
// They disappear with their handle, also when the program dies.
#pragma once

#include <string>

#include "platform/file.h"

namespace kvr {

// A new file open for reading and writing in `folder` (empty: the temporary folder), with no name
// left in the file system. kInvalidFile (errno set) when neither way of making one works there.
FileHandle CreateScratchFile(const std::string& folder);

}  // namespace kvr
