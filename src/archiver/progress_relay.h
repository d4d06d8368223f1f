// Progress of packing threads, handed on to the display on the writer's thread: the threads only note
// what happened (under a lock); Forward tells the display, so a display needs no locking of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archiver/writer_hooks.h"

namespace kvr {

class ProgressRelay final : public WriteProgress {
 public:
  void EntryStarted(std::string_view name, uint64_t size) override;
  void InputRead(uint64_t bytes) override;
  // Tells `display` what was noted since the last call: the entries started, in order, then the bytes.
  void Forward(WriteProgress& display);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, uint64_t>> started_;
  uint64_t bytes_ = 0;
};

}  // namespace kvr
