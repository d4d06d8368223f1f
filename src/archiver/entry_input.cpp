// Reading an entry for packing: CRC and progress on every piece, and the incompressibility watch over
// the first megabytes (between kWatchFrom and kWatchUntil bytes read since the last rewind).
#include "archiver/entry_input.h"

#include <cerrno>

namespace kvr {

namespace {

constexpr uint64_t kWatchFrom = uint64_t(1) << 20;
constexpr uint64_t kWatchUntil = uint64_t(8) << 20;
// Output at or above this share of the input (in 1/1000) does not pay for packing.
constexpr uint64_t kShrinkPerMille = 990;
constexpr uint64_t kPerMille = 1000;

}  // namespace

bool EntryInput::DoesNotShrink() const {
  return packedBytes_ != nullptr && consumed_ >= kWatchFrom && consumed_ <= kWatchUntil &&
         *packedBytes_ * kPerMille >= consumed_ * kShrinkPerMille;
}

bool EntryInput::Read(std::span<uint8_t> into) {
  if (failed_ || gaveUp_) return false;
  if (DoesNotShrink()) {
    gaveUp_ = true;
    return false;
  }
  if (!ReadCounted(into)) return false;
  crc_ = UpdateCrc32(crc_, into.data(), into.size());
  if (consumed_ > reported_) {
    if (progress_ != nullptr) progress_->InputRead(consumed_ - reported_);
    reported_ = consumed_;
  }
  return true;
}

bool EntryInput::Skim(std::span<uint8_t> into) { return !failed_ && !gaveUp_ && ReadCounted(into); }

bool EntryInput::ReadCounted(std::span<uint8_t> into) {
  if (into.size() > size_ - consumed_ || (stop_ != nullptr && stop_->load(std::memory_order_relaxed))) {
    failed_ = true;  // an encoder asked for more than the entry holds, or the run is ending
    return false;
  }
  if (cancelled_ != nullptr && cancelled_()) {
    failed_ = wasCancelled_ = true;
    return false;
  }
  errno = 0;
  if (!ReadRaw(into)) {
    failed_ = true;
    error_ = errno;
    return false;
  }
  consumed_ += into.size();
  return true;
}

bool EntryInput::Rewind() {
  if (failed_) return false;
  errno = 0;
  if (!RewindRaw()) {
    failed_ = true;
    error_ = errno;
    return false;
  }
  consumed_ = 0;
  crc_ = kCrcPreset;
  gaveUp_ = false;
  return true;
}

bool FileEntryInput::ReadRaw(std::span<uint8_t> into) {
  return ReadBytes(into.data(), into.size(), file_) == int64_t(into.size());
}

bool FileEntryInput::RewindRaw() { return SeekFile(file_, 0, SeekOrigin::Start) == 0; }

}  // namespace kvr
