// An entry's bytes on their way from a file (or memory) to an encoder: exactly the size the entry was
// opened with, their CRC, progress as they are read, and an early stop when the first megabytes
// packed do not come out smaller than they went in.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "archiver/byte_streams.h"
#include "archiver/writer_hooks.h"
#include "platform/file.h"
#include "util/crc32.h"

namespace kvr {

class EntryInput : public ByteSource {
 public:
  EntryInput(uint64_t size, WriteProgress* progress) : size_(size), progress_(progress) {}

  bool Read(std::span<uint8_t> into) override;
  bool Rewind() override;
  // Without the CRC and progress, which the real reads after the Rewind take care of.
  bool Skim(std::span<uint8_t> into) override;

  uint64_t Size() const { return size_; }
  uint32_t Crc() const { return crc_; }
  // A read failed: with the system's reason, or 0 when the data ended before the size.
  bool Failed() const { return failed_; }
  int Error() const { return error_; }
  // Packing watches `packedBytes` (the output so far) and gives up once a few megabytes are read and
  // the output is not clearly smaller; the next Read then fails and GaveUp() tells why.
  void WatchOutput(const uint64_t* packedBytes) { packedBytes_ = packedBytes; }
  bool GaveUp() const { return gaveUp_; }
  // Once `*stop` is set, reads fail (as a read error without a reason): packing ends early.
  void StopWhen(const std::atomic<bool>* stop) { stop_ = stop; }
  // Once `cancelled()` says so, reads fail and Cancelled() is true: the user asked to stop.
  void CancelWhen(bool (*cancelled)()) { cancelled_ = cancelled; }
  bool Cancelled() const { return wasCancelled_; }
  // Where the bytes can be copied from as they are: the file, or the memory.
  virtual FileHandle File() const { return kInvalidFile; }
  virtual const uint8_t* Memory() const { return nullptr; }

 protected:
  virtual bool ReadRaw(std::span<uint8_t> into) = 0;
  virtual bool RewindRaw() = 0;

 private:
  bool DoesNotShrink() const;
  bool ReadCounted(std::span<uint8_t> into);

  uint64_t size_;
  WriteProgress* progress_;
  const uint64_t* packedBytes_ = nullptr;
  const std::atomic<bool>* stop_ = nullptr;
  bool (*cancelled_)() = nullptr;
  uint64_t consumed_ = 0;
  uint64_t reported_ = 0;  // progress is told each byte once, however often it is read
  uint32_t crc_ = kCrcPreset;
  bool failed_ = false;
  bool gaveUp_ = false;
  bool wasCancelled_ = false;
  int error_ = 0;
};

class FileEntryInput final : public EntryInput {
 public:
  FileEntryInput(FileHandle file, uint64_t size, WriteProgress* progress) : EntryInput(size, progress), file_(file) {}
  FileHandle File() const override { return file_; }

 protected:
  bool ReadRaw(std::span<uint8_t> into) override;
  bool RewindRaw() override;

 private:
  FileHandle file_;
};

class MemoryEntryInput final : public EntryInput {
 public:
  explicit MemoryEntryInput(std::span<const uint8_t> data)
      : EntryInput(data.size(), nullptr), memory_(data.data()), data_(data) {}
  const uint8_t* Memory() const override { return memory_; }

 protected:
  bool ReadRaw(std::span<uint8_t> into) override { return data_.Read(into); }
  bool RewindRaw() override { return data_.Rewind(); }

 private:
  const uint8_t* memory_;
  SpanSource data_;
};

}  // namespace kvr
