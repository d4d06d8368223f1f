// Path operations that ask or change the file system, on native paths. The text algorithms behind them
// live in util/path.h.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace kvr {

// The path exists and is a folder (links followed).
bool IsFolder(const char* path);
// The path exists and is not a folder. A symbolic link counts as the entry it is, so a dangling one
// exists (it blocks the name just as a file would).
bool FileExists(const char* path);
// Creates one folder (mode 0777 less the umask).
bool CreateFolder(const char* path);
// Creates every missing folder of the path (util FolderTreePrefixes); folders made before a failure
// stay.
bool CreateFolderTree(std::string_view path);
// RemoveSeparator on a copy, then CreateFolderTree.
bool EnsureFolder(std::string_view path);
// Ensures the folder part exists, resets the attributes of an existing file, then opens the file with
// mode 'w'. kInvalidFile on failure (also for a bare name, whose empty folder cannot be created).
FileHandle CreateOutputFile(const std::string& path);
// base's folder part + a decimal stem of at most 8 digits from a generator seeded with the current
// second + extension. While a file of that name exists, the next number of the same generator is drawn,
// so calls within one second give the same first name. Empty when 100000 draws found no free name.
std::string MakeUniqueName(std::string_view base, std::string_view extension);
// Creates a new file named like MakeUniqueName does, owner-only (OpenFile mode 'n'): each name is
// claimed by the exclusive create itself, never by an earlier existence check, so nobody can slip a
// file or link under it in between. Draws again while a name is taken; the folder part is created
// first. The handle and the name in `path`, or kInvalidFile (and an empty `path`) on any other
// failure or when 100000 draws found no free name.
FileHandle CreateUniqueFile(std::string_view base, std::string_view extension, std::string& path);
// True when both paths name the same existing file (same device and inode).
bool IsSameFile(const char* a, const char* b);

// Folder for temporary files: $TMPDIR when it is an absolute path, else /tmp; ends with a separator.
std::string TempFolder();
// The current working directory (empty on failure), and changing it.
std::string CurrentFolder();
bool SetCurrentFolder(const char* path);
// Absolute path of the running executable; empty when the system cannot tell.
std::string OwnExecutablePath();

}  // namespace kvr
