// File modes in tests: a umask that is undone when the scope ends, and the mode bits of a path (its
// own, links not followed).
#pragma once

#include <sys/stat.h>

#include <string>

namespace kvr::test {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// The permission, set-id and sticky bits; 0 for a missing path.
inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

}  // namespace kvr::test
