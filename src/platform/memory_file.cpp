// Memory files on Linux: an anonymous memory-backed descriptor, reached by path through /proc.
#include "platform/memory_file.h"

#include <sys/mman.h>

namespace kvr {

MemoryFile::MemoryFile(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("kvr-memory-file", MFD_CLOEXEC);
  if (fd < 0) return;
  file_ = fd;
  if (WriteBytes(data, size, file_) != int64_t(size)) {
    CloseFile(file_);
    file_ = kInvalidFile;
    return;
  }
  path_ = "/proc/self/fd/" + std::to_string(fd);
}

MemoryFile::~MemoryFile() {
  if (file_ != kInvalidFile) CloseFile(file_);
}

}  // namespace kvr
