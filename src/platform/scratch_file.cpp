// Nameless files through O_TMPFILE where the file system has it, else a unique name that is removed
// at once.
#include "platform/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs_paths.h"

namespace kvr {

namespace {

constexpr mode_t kOwnerOnly = 0600;

}  // namespace

FileHandle CreateScratchFile(const std::string& folder) {
  const std::string where = folder.empty() ? TempFolder() : folder;
  const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnly);
  if (fd >= 0) return fd;
  std::string base = where;
  if (!base.empty() && base.back() != '/') base += '/';
  std::string path;
  const FileHandle named = CreateUniqueFile(base + "x", ".tmp", path);
  if (named == kInvalidFile) return kInvalidFile;
  CloseFile(named);  // opened write-only: open again for both directions before the name goes
  const int both = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  const int error = errno;
  ::unlink(path.c_str());
  errno = error;
  return both >= 0 ? both : kInvalidFile;
}

}  // namespace kvr
