// Anonymous files held in memory: bytes that never touch a disk but can be opened by path like any
// other file (the tools that feed archive readers from memory use them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace kvr {

class MemoryFile {
 public:
  // Holds a copy of `size` bytes of `data`; IsOpen() is false when the system refused.
  MemoryFile(const uint8_t* data, size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool IsOpen() const { return file_ != kInvalidFile; }
  // A path that opens the bytes (for reading) while this object lives.
  const std::string& Path() const { return path_; }

 private:
  FileHandle file_ = kInvalidFile;
  std::string path_;
};

}  // namespace kvr
