// The file layer on POSIX descriptors. Every call that can be interrupted is resumed, transfers are
// looped until complete, and write modes refuse a symbolic link at the last path component so an
// archive cannot redirect its output through a planted link.
#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/interrupt_catcher.h"

namespace kvr {

static_assert(sizeof(off_t) >= 8, "64-bit file offsets are required");

namespace {

// Largest single transfer handed to the kernel; Linux caps one call near 2 GiB anyway.
constexpr size_t kMaxTransfer = size_t(1) << 30;
constexpr mode_t kSharedFileMode = 0666;  // less the umask
constexpr mode_t kOwnerOnlyMode = 0600;
constexpr char kNewFileLetter = 'n';

int OpenFlags(char letter) {
  switch (letter) {
    case 'r': return O_RDONLY;
    case 'b': return O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
    case 'v': return O_WRONLY | O_NOFOLLOW;
    case 'w': return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
    case 'n': return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    default: return -1;
  }
}

}  // namespace

FileHandle OpenFile(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return kInvalidFile;
  int flags = OpenFlags(mode[0]);
  if (flags < 0) return kInvalidFile;
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode[0] == kNewFileLetter ? kOwnerOnlyMode : kSharedFileMode);
    // An open that blocks (a FIFO) must stay stoppable: a pending stop request ends the retries.
  } while (fd < 0 && errno == EINTR && !InterruptCatcher::Interrupted());
  if (fd < 0) return kInvalidFile;
  // A folder opens read-only on Linux but is no file: refuse it here rather than fail on the first read.
  struct stat st;
  bool usable = ::fstat(fd, &st) == 0;
  if (usable && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    usable = false;
  }
  if (!usable) {
    int error = errno;
    ::close(fd);
    errno = error;
    return kInvalidFile;
  }
  return fd;
}

bool CloseFile(FileHandle file) {
  if (file < 0) return false;
  // Linux releases the descriptor even when close reports EINTR or EIO; only EBADF means it was not open.
  return ::close(file) == 0 || errno != EBADF;
}

int64_t SeekFile(FileHandle file, int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(file, static_cast<off_t>(offset), whence);
  return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t TellFile(FileHandle file) { return SeekFile(file, 0, SeekOrigin::Current); }

int64_t FileSize(FileHandle file) {
  struct stat st;
  if (::fstat(file, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t ReadBytes(void* buffer, size_t count, FileHandle file) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    size_t chunk = count - done < kMaxTransfer ? count - done : kMaxTransfer;
    ssize_t n = ::read(file, out + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;  // a read error is a failure even after partial data, never a silent end of file
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t WriteBytes(const void* buffer, size_t count, FileHandle file) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < count) {
    size_t chunk = count - done < kMaxTransfer ? count - done : kMaxTransfer;
    ssize_t n = ::write(file, in + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Out of space after part of the data went out: report the short count, which callers treat
      // as a failed write anyway; any other failure is -1.
      if (done > 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int DeleteFileAt(const char* path) {
  if (path == nullptr) return EINVAL;
  return ::unlink(path) == 0 ? 0 : errno;
}

}  // namespace kvr
