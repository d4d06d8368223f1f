// The file layer: the only place that opens, reads, writes, positions and closes files. Failures come
// back by value (kInvalidFile, -1 or an errno value); callers turn them into engine error codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

using FileHandle = int;
inline constexpr FileHandle kInvalidFile = -1;

enum class SeekOrigin { Start, Current, End };

// Opens by the first letter of `mode`:
//   'r' read, must exist;            'b' read+write, created or truncated;
//   'v' write, must exist;           'w' write, created or truncated;
//   'n' write, created new: fails (errno EEXIST) when anything has the name, a link included.
// Any other letter returns kInvalidFile without touching the file system. Files opened for writing
// never follow a symbolic link in the last path component. A folder is never opened. New files get
// mode 0666 less the umask, 'n' files 0600 (owner only); handles are not inherited by started
// programs. On failure errno tells why.
FileHandle OpenFile(const char* path, const char* mode);
// True when the handle was open and is now closed.
bool CloseFile(FileHandle file);
// New absolute position, or -1.
int64_t SeekFile(FileHandle file, int64_t offset, SeekOrigin origin);
int64_t TellFile(FileHandle file);
int64_t FileSize(FileHandle file);
// Bytes transferred (fewer than `count` only at end of file / when the device is full), 0 at end of
// file, -1 on failure. Interrupted and partial transfers are resumed.
int64_t ReadBytes(void* buffer, size_t count, FileHandle file);
int64_t WriteBytes(const void* buffer, size_t count, FileHandle file);
// 0, or the errno value.
int DeleteFileAt(const char* path);

// Owns a handle for the length of a scope.
class ScopedFile {
 public:
  explicit ScopedFile(FileHandle file = kInvalidFile) : file_(file) {}
  ~ScopedFile() { Reset(); }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  FileHandle Get() const { return file_; }
  bool IsOpen() const { return file_ != kInvalidFile; }
  FileHandle Release() {
    FileHandle f = file_;
    file_ = kInvalidFile;
    return f;
  }
  void Reset(FileHandle file = kInvalidFile) {
    if (file_ != kInvalidFile) CloseFile(file_);
    file_ = file;
  }

 private:
  FileHandle file_;
};

}  // namespace kvr
