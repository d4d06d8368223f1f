// Holding packed bytes: memory first; past the bound everything moves to a scratch file, which is
// tried in the archive's folder (same disk as the result) and then in the temporary folder.
#include "archiver/packed_spill.h"

#include <algorithm>
#include <cerrno>

#include "platform/scratch_file.h"

namespace kvr {

ErrorCode PackedSpill::Begin() { return encryptor_ != nullptr ? encryptor_->Begin() : ERR_NONE; }

bool PackedSpill::Write(std::span<const uint8_t> bytes) {
  if (failed_) return false;
  if (encryptor_ == nullptr) return Store(bytes);
  cipher_.clear();
  if (encryptor_->Update(bytes, cipher_) != ERR_NONE) {
    failed_ = true;
    return false;
  }
  return Store(cipher_);
}

ErrorCode PackedSpill::End() {
  if (failed_) return ERR_WRITE;
  if (encryptor_ == nullptr) return ERR_NONE;
  cipher_.clear();
  const ErrorCode error = encryptor_->End(cipher_);
  if (error != ERR_NONE) {
    failed_ = true;
    return error;
  }
  return Store(cipher_) ? ERR_NONE : ERR_WRITE;
}

bool PackedSpill::Store(std::span<const uint8_t> bytes) {
  if (!file_.IsOpen() && memory_.size() + bytes.size() > memoryBound_ && !Spill()) return false;
  if (file_.IsOpen()) {
    errno = 0;
    if (WriteBytes(bytes.data(), bytes.size(), file_.Get()) != int64_t(bytes.size())) {
      failed_ = true;
      error_ = errno;
      return false;
    }
  } else {
    // Grow by doubling, but never past the bound (a doubled vector could hold twice the bound).
    const size_t needed = memory_.size() + bytes.size();
    if (needed > memory_.capacity())
      memory_.reserve(std::max(needed, size_t(std::min<uint64_t>(2 * memory_.capacity(), memoryBound_))));
    memory_.insert(memory_.end(), bytes.begin(), bytes.end());
  }
  size_ += bytes.size();
  return true;
}

bool PackedSpill::Spill() {
  errno = 0;
  FileHandle file = CreateScratchFile(folder_);
  if (file == kInvalidFile) file = CreateScratchFile({});
  if (file == kInvalidFile) {
    failed_ = true;
    error_ = errno;
    return false;
  }
  file_.Reset(file);
  if (WriteBytes(memory_.data(), memory_.size(), file) != int64_t(memory_.size())) {
    failed_ = true;
    error_ = errno;
    return false;
  }
  std::vector<uint8_t>().swap(memory_);
  return true;
}

FileHandle PackedSpill::File() {
  return SeekFile(file_.Get(), 0, SeekOrigin::Start) == 0 ? file_.Get() : kInvalidFile;
}

}  // namespace kvr
