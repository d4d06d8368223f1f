// Temporary names are ".kvr" + 12 hex digits + ".tmp", drawn from the process id, the clock and a
// counter; O_EXCL decides whether a name is free, and a taken one only costs another draw.
#include "platform/replacement_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/interrupt_catcher.h"

namespace kvr {
namespace {

constexpr int kTemporaryFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;  // less the umask
constexpr int kMaxDraws = 64;
constexpr int kHexDigits = 12;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

void DrawName(char (&name)[kPendingNameSize]) {
  static uint64_t counter = 0;
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t seed = (uint64_t(::getpid()) << 40) ^ uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20);
  uint64_t value = Mix(seed + ++counter);
  static constexpr char kHex[] = "0123456789abcdef";
  char* p = name;
  for (const char c : {'.', 'k', 'v', 'r'}) *p++ = c;
  for (int i = 0; i < kHexDigits; ++i, value >>= 4) *p++ = kHex[value & 0xF];
  for (const char c : {'.', 't', 'm', 'p', '\0'}) *p++ = c;
}

}  // namespace

BelowStatus ReplacementFile::Create(const FolderHandle& folder, std::string_view name) {
  Discard();
  name_.assign(name);
  struct stat st;
  if (::fstatat(folder.Get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // A FIFO, device, socket or folder is never written to or replaced; a link never written through.
    if (S_ISLNK(st.st_mode)) return BelowStatus::kUnsafe;
    if (!S_ISREG(st.st_mode)) return BelowStatus::kFailed;
  } else if (errno != ENOENT) {
    return BelowStatus::kFailed;
  }
  GuardStopSignals();
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    DrawName(temporary_);
    // Armed before the file exists, so no moment is left in which a signal would leave it behind.
    ArmRemoval(folder.Get(), temporary_);
    int fd;
    do {
      fd = ::openat(folder.Get(), temporary_, kTemporaryFlags, kNewFileMode);
    } while (fd < 0 && errno == EINTR && !InterruptCatcher::Interrupted());
    if (fd >= 0) {
      folder_ = folder.Get();
      file_ = fd;
      return BelowStatus::kDone;
    }
    const int error = errno;
    DisarmRemoval();
    if (error != EEXIST) break;
  }
  return BelowStatus::kFailed;
}

int ReplacementFile::Commit(bool replace) {
  if (file_ == kInvalidFile) return EBADF;
  CloseFile(file_);
  file_ = kInvalidFile;
  int result = replace ? ::renameat(folder_, temporary_, folder_, name_.c_str())
                       : ::renameat2(folder_, temporary_, folder_, name_.c_str(), RENAME_NOREPLACE);
  if (result != 0 && !replace && errno == EINVAL) {
    // A file system without the no-replace rename: a hard link refuses a taken name just as well.
    result = ::linkat(folder_, temporary_, folder_, name_.c_str(), 0);
    if (result == 0) ::unlinkat(folder_, temporary_, 0);
  }
  const int error = result == 0 ? 0 : errno;
  if (error != 0) ::unlinkat(folder_, temporary_, 0);
  Forget();
  return error;
}

void ReplacementFile::Discard() {
  if (file_ == kInvalidFile) return;
  CloseFile(file_);
  file_ = kInvalidFile;
  ::unlinkat(folder_, temporary_, 0);
  Forget();
}

void ReplacementFile::Forget() {
  DisarmRemoval();
  folder_ = kInvalidFile;
  name_.clear();
}

}  // namespace kvr
