// The chain of files an archive is written into: the first file (created here, or handed in and
// written from its current position), then name.001, name.002, ... when a volume size is set. Every
// volume starts with its own main header; blocks are framed here when headers are encrypted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/write_status.h"
#include "archiver/writer_hooks.h"
#include "platform/file.h"

namespace kvr {

struct VolumeSettings {
  uint64_t volumeSize = 0;                     // bytes per volume file (a prepended stub counts); 0: no limit
  uint16_t mainFlags = 0;                      // on every main header; the volume bits are added here
  std::vector<uint8_t> comment;                // comment block behind the first main header, empty for none
  HeaderEncryptor* headerEncryptor = nullptr;  // frames every block after the main header when set
};

class VolumeSet {
 public:
  explicit VolumeSet(WriteStatus& status) : status_(status) {}
  ~VolumeSet() { Close(); }
  VolumeSet(const VolumeSet&) = delete;
  VolumeSet& operator=(const VolumeSet&) = delete;

  // Starts the first volume: in `attached` at its position when it is valid (the caller keeps
  // ownership), otherwise in a new file at `path`. `path` also names the later volumes.
  ErrorCode Open(const std::string& path, FileHandle attached, const VolumeSettings& settings);

  // Bytes the current volume can still take (unlimited without a volume size).
  uint64_t Room() const;
  // Nothing but the main header (and the archive comment) in the current volume yet.
  bool Fresh() const { return position_ == freshPosition_; }
  bool MultiVolume() const { return settings_.volumeSize != 0; }
  // Bytes a block of plainSize bytes takes in the file.
  uint64_t FramedSize(size_t plainSize) const;
  // Moves to a new volume when the current one has less than `bytes` left; fails when even a
  // fresh volume is too small.
  ErrorCode MakeRoom(uint64_t bytes);
  ErrorCode NextVolume();

  // A block (encrypted and framed when headers are encrypted), or raw bytes such as packed data.
  ErrorCode WriteBlock(std::vector<uint8_t> block);
  ErrorCode WriteData(const void* data, size_t size);

  // Rewrites the current volume's main header with the last-volume flag (multi-volume sets only).
  ErrorCode MarkLast();
  // Puts the file position back at the end of what was written (after someone else moved it).
  ErrorCode RestorePosition();
  // Closes the file that this set opened; an attached file stays open at the archive's end.
  void Close();

  FileHandle Current() const { return file_; }
  uint64_t Position() const { return position_; }
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  ErrorCode StartVolume();
  uint16_t MainFlags(bool last) const;

  WriteStatus& status_;
  VolumeSettings settings_;
  std::string firstPath_;
  std::vector<std::string> paths_;
  FileHandle file_ = kInvalidFile;
  bool ownsFile_ = false;
  unsigned volumeIndex_ = 0;
  uint64_t mainOffset_ = 0;  // where the current volume's main header starts
  uint64_t freshPosition_ = 0;
  uint64_t position_ = 0;  // bytes from the start of the current volume file
};

}  // namespace kvr
