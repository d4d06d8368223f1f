// The relay's notes are swapped out under the lock and told outside it, so a slow display never
// holds up a packing thread.
#include "archiver/progress_relay.h"

namespace kvr {

void ProgressRelay::EntryStarted(std::string_view name, uint64_t size) {
  const std::lock_guard lock(mutex_);
  started_.emplace_back(name, size);
}

void ProgressRelay::InputRead(uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  bytes_ += bytes;
}

void ProgressRelay::Forward(WriteProgress& display) {
  std::vector<std::pair<std::string, uint64_t>> started;
  uint64_t bytes = 0;
  {
    const std::lock_guard lock(mutex_);
    started.swap(started_);
    std::swap(bytes, bytes_);
  }
  for (const auto& [name, size] : started) display.EntryStarted(name, size);
  if (bytes != 0) display.InputRead(bytes);
}

}  // namespace kvr
