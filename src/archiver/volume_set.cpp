// Volume files and block framing. Positions are counted here rather than asked from the system, so
// the size limit holds for attached files too (their leading bytes count against the first volume).
#include "archiver/volume_set.h"

#include <limits>

#include "archiver/blocks.h"
#include "archiver/volume_name.h"

namespace kvr {

// The handle's current offset becomes position_, so every later position, including mainOffset_
// used by MarkLast's seek, is an absolute offset in that file.
ErrorCode VolumeSet::Open(const std::string& path, FileHandle attached, const VolumeSettings& settings) {
  settings_ = settings;
  firstPath_ = path;
  if (attached != kInvalidFile) {
    // A negative result from TellFile is a failure; a start of 0 is valid.
    const int64_t start = TellFile(attached);
    if (start < 0) return status_.Fail(ERR_FILE_ACCESS, "cannot find the position of the output file");
    file_ = attached;
    ownsFile_ = false;
    position_ = uint64_t(start);
  } else {
    file_ = OpenFile(path.c_str(), "b");
    if (file_ == kInvalidFile) return status_.Fail(ERR_FILE_ACCESS, "cannot create " + path);
    ownsFile_ = true;
    position_ = 0;
  }
  // paths_ lists each volume in the order it was opened; paths_.back() names the current file in
  // error messages.
  paths_.push_back(path);
  return StartVolume();
}

// For example, with a volume size set, MainFlags(true) on volume 2 gives mainFlags | kMultiVolume
// | kLastVolume, and kComment is added only on volume 0.
uint16_t VolumeSet::MainFlags(bool last) const {
  uint16_t flags = settings_.mainFlags;
  if (settings_.headerEncryptor != nullptr) flags |= main_flag::kEncryptedHeaders;
  if (MultiVolume()) flags |= main_flag::kMultiVolume;
  if (MultiVolume() && last) flags |= main_flag::kLastVolume;
  if (volumeIndex_ == 0 && !settings_.comment.empty()) flags |= main_flag::kComment;
  return flags;
}

ErrorCode VolumeSet::StartVolume() {
  // The header is written with last = false, because whether this volume is the last is known only
  // at the end; mainOffset_ lets MarkLast rewrite it in place.
  mainOffset_ = position_;
  const std::vector<uint8_t> header = BuildMainHeader(MainFlags(false));
  if (WriteData(header.data(), header.size()) != ERR_NONE) return status_.code;
  // The main header goes out raw through WriteData, while the comment goes through WriteBlock and
  // so is framed and encrypted like any later block.
  if (volumeIndex_ == 0 && !settings_.comment.empty() && WriteBlock(settings_.comment) != ERR_NONE) {
    return status_.code;
  }
  freshPosition_ = position_;
  return ERR_NONE;
}

uint64_t VolumeSet::Room() const {
  if (!MultiVolume()) return std::numeric_limits<uint64_t>::max();
  // position_ can already exceed volumeSize, for example when an attached file's leading bytes are
  // larger than the limit, so this returns 0 rather than wrapping around.
  return position_ >= settings_.volumeSize ? 0 : settings_.volumeSize - position_;
}

uint64_t VolumeSet::FramedSize(size_t plainSize) const {
  // The 2 bytes are the u16 length that WriteBlock writes in front of each encrypted block.
  return settings_.headerEncryptor == nullptr
             ? plainSize
             : 2 + uint64_t(settings_.headerEncryptor->CipherSize(plainSize));
}

// The switch to a new volume is skipped when the current one is fresh, so no volume is left
// holding only its headers. For example, with a size of 100, position 90 and 20 bytes wanted, a
// used volume is closed and the room is checked again in the next one.
ErrorCode VolumeSet::MakeRoom(uint64_t bytes) {
  if (Room() >= bytes) return ERR_NONE;
  if (!Fresh() && NextVolume() != ERR_NONE) return status_.code;
  if (Room() >= bytes) return ERR_NONE;
  return status_.Fail(ERR_BAD_PARAMETER, "the volume size is too small for the headers of one entry");
}

ErrorCode VolumeSet::NextVolume() {
  // An attached first file is not closed here; it stays the caller's.
  if (ownsFile_) CloseFile(file_);
  file_ = kInvalidFile;
  // volumeIndex_ is incremented before naming, so the first switch creates .001.
  const std::string path = VolumeFilePath(firstPath_, ++volumeIndex_);
  file_ = OpenFile(path.c_str(), "b");
  ownsFile_ = true;
  if (file_ == kInvalidFile) return status_.Fail(ERR_FILE_ACCESS, "cannot create volume " + path);
  paths_.push_back(path);
  position_ = 0;
  return StartVolume();
}

ErrorCode VolumeSet::WriteBlock(std::vector<uint8_t> block) {
  if (settings_.headerEncryptor == nullptr) return WriteData(block.data(), block.size());
  const size_t cipherSize = settings_.headerEncryptor->CipherSize(block.size());
  // The stored length is a u16, and callers size volumes with FramedSize, so the cipher size must
  // not exceed kMaxBlockSize and must still match after Encrypt.
  if (cipherSize < block.size() || cipherSize > kMaxBlockSize) {
    return status_.Fail(ERR_BAD_PARAMETER, "the header cipher gives a block length that cannot be stored");
  }
  const ErrorCode error = settings_.headerEncryptor->Encrypt(block);
  if (error != ERR_NONE) return status_.Fail(error, "the header cipher failed");
  if (block.size() != cipherSize) {
    return status_.Fail(ERR_BAD_PARAMETER, "the header cipher changed the block length unexpectedly");
  }
  // The length is little-endian; for example, 300 is written as 0x2C 0x01.
  const uint8_t length[2] = {uint8_t(cipherSize), uint8_t(cipherSize >> 8)};
  if (WriteData(length, sizeof length) != ERR_NONE) return status_.code;
  return WriteData(block.data(), block.size());
}

ErrorCode VolumeSet::WriteData(const void* data, size_t size) {
  // Once any failure is stored, no further bytes reach the file.
  if (status_.Failed()) return status_.code;
  if (size == 0) return ERR_NONE;
  if (WriteBytes(data, size, file_) != int64_t(size)) {
    return status_.Fail(ERR_WRITE, "cannot write " + paths_.back() + " (disk full?)");
  }
  position_ += size;
  return ERR_NONE;
}

ErrorCode VolumeSet::MarkLast() {
  // Single-volume sets carry no last-volume flag, so there is nothing to rewrite.
  if (status_.Failed() || !MultiVolume()) return status_.code;
  const std::vector<uint8_t> header = BuildMainHeader(MainFlags(true));
  // These writes bypass WriteData, so position_ still marks the end of the data, and
  // RestorePosition seeks back there.
  if (SeekFile(file_, int64_t(mainOffset_), SeekOrigin::Start) != int64_t(mainOffset_) ||
      WriteBytes(header.data(), header.size(), file_) != int64_t(header.size())) {
    return status_.Fail(ERR_WRITE, "cannot mark the last volume " + paths_.back());
  }
  return RestorePosition();
}

ErrorCode VolumeSet::RestorePosition() {
  if (SeekFile(file_, int64_t(position_), SeekOrigin::Start) != int64_t(position_)) {
    return status_.Fail(ERR_FILE_ACCESS, "cannot position " + paths_.back());
  }
  return ERR_NONE;
}

// Repeated calls do nothing, since the destructor also calls Close.
void VolumeSet::Close() {
  if (ownsFile_ && file_ != kInvalidFile) CloseFile(file_);
  file_ = kInvalidFile;
  ownsFile_ = false;
}

}  // namespace kvr
