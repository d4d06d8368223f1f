// Owner-only permissions on an open descriptor; fchmod on the descriptor leaves no window in which the
// path could be swapped for another file.
#include "platform/file_mode.h"

#include <cerrno>
#include <sys/stat.h>

namespace kvr {

bool RestrictToOwner(FileHandle file) {
  if (file == kInvalidFile) return false;
  int rc;
  do {
    rc = ::fchmod(file, S_IRUSR | S_IWUSR);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace kvr
