// Archive attributes on POSIX permissions. Only read-only on a file has an effect (its write bits);
// a symbolic link is never changed, so a planted link cannot redirect a permission change elsewhere.
// Stored permission bits are set on open handles only, for the same reason.
#include "platform/attributes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvr {
namespace {

constexpr mode_t kAllWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;  // no set-id or sticky bits
constexpr mode_t kStoredModeBits = S_ISUID | S_ISGID | S_ISVTX | kPermissionBits;

// The process's umask. /proc tells it without changing it; the umask() fallback sets it back at once.
mode_t CurrentUmask() {
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char text[4096];
    ssize_t n;
    do {
      n = ::read(fd, text, sizeof(text) - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n > 0) {
      text[n] = '\0';
      const char* line = std::strstr(text, "\nUmask:");
      if (line != nullptr) {
        const char* p = line + 7;
        while (*p == ' ' || *p == '\t') ++p;
        mode_t mask = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '7'; ++p, ++digits) mask = mode_t(mask * 8 + mode_t(*p - '0'));
        if (digits > 0) return mask & 0777;
      }
    }
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The permissions `mode` gets for `attributes`; only a file's write bits ever change.
mode_t WantedMode(mode_t mode, uint32_t attributes) {
  if (attributes & kAttrReadOnly) return mode & ~kAllWrite;
  // Only a file that reads as read-only gets write bits back; one the owner may already write keeps
  // the permissions it has, so a deliberately private file is not opened to the group.
  if (!(mode & S_IWUSR)) return mode | (kAllWrite & ~CurrentUmask()) | S_IWUSR;
  return mode;
}

}  // namespace

int SetAttributesAt(const char* path, uint32_t attributes) {
  if (path == nullptr) return EINVAL;
  struct stat st;
  if (::lstat(path, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return 0;
  const mode_t mode = st.st_mode & 07777;
  const mode_t wanted = WantedMode(mode, attributes);
  if (wanted == mode) return 0;
  return ::chmod(path, wanted) == 0 ? 0 : errno;
}

int SetAttributesOf(FileHandle file, uint32_t attributes) {
  struct stat st;
  if (::fstat(file, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return 0;
  const mode_t mode = st.st_mode & 07777;
  const mode_t wanted = WantedMode(mode, attributes);
  if (wanted == mode) return 0;
  return ::fchmod(file, wanted) == 0 ? 0 : errno;
}

bool GetAttributesAt(const char* path, uint32_t& attributes) {
  if (path == nullptr) return false;
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (!(st.st_mode & S_IWUSR)) attributes |= kAttrReadOnly;
  return true;
}

int ResetAttributes(const char* path) { return SetAttributesAt(path, kAttrArchive); }

bool GetPermissionsAt(const char* path, uint32_t& permissions) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) return false;
  permissions = st.st_mode & kStoredModeBits;
  return true;
}

int SetPermissionsOf(FileHandle handle, uint32_t permissions) {
  const mode_t wanted = mode_t(permissions & kPermissionBits) & ~CurrentUmask();
  return ::fchmod(handle, wanted) == 0 ? 0 : errno;
}

}  // namespace kvr
