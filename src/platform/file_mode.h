// Narrowing an open file's permissions, for files that other users of a shared folder (such as the
// temporary-files folder) must not read or change.
#pragma once

#include "platform/file.h"

namespace kvr {

// Sets the open file's mode to 0600 (read and write for the owner only). False when that fails, for
// instance because the file belongs to someone else.
bool RestrictToOwner(FileHandle file);

}  // namespace kvr
