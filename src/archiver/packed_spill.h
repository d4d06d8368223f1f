// Where an entry's packed bytes wait while it is being packed (its header, which comes first, needs
// their size): in memory up to a bound, then in a nameless scratch file in the archive's folder (or
// the temporary folder). Entry encryption runs on the way in, piece by piece.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archiver/writer_hooks.h"
#include "platform/file.h"

namespace kvr {

class PackedSpill final : public ByteSink {
 public:
  PackedSpill(std::string folder, uint64_t memoryBound, EntryEncryptor* encryptor)
      : folder_(std::move(folder)), memoryBound_(memoryBound), encryptor_(encryptor) {}
  PackedSpill(const PackedSpill&) = delete;
  PackedSpill& operator=(const PackedSpill&) = delete;

  // Before the first Write and after the last one (the cipher's padding comes out at End).
  ErrorCode Begin();
  bool Write(std::span<const uint8_t> bytes) override;
  ErrorCode End();

  // Bytes held so far (after encryption); the address stays valid for the object's life.
  const uint64_t* SizeCounter() const { return &size_; }
  uint64_t Size() const { return size_; }
  // The scratch file could not be made or written (errno value in Error()), or the cipher failed.
  bool Failed() const { return failed_; }
  int Error() const { return error_; }

  // After End: the bytes in memory, or (Memory() == nullptr) the scratch file from its start.
  bool Spilled() const { return file_.IsOpen(); }
  const uint8_t* Memory() const { return file_.IsOpen() ? nullptr : memory_.data(); }
  FileHandle File();

 private:
  bool Store(std::span<const uint8_t> bytes);
  bool Spill();

  std::string folder_;
  uint64_t memoryBound_;
  EntryEncryptor* encryptor_;
  std::vector<uint8_t> memory_;
  std::vector<uint8_t> cipher_;
  ScopedFile file_;
  uint64_t size_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace kvr
