// The progress line of `kvr a` and `kvr sfx`: bytes read of all files, speed and the current file,
// redrawn in place on stderr a few times a second at most. Without a terminal it stays silent, unless
// asked (-v): then it prints a plain line now and then, and a closing summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "archiver/writer_hooks.h"

namespace kvr::tool {

class PackingProgress final : public WriteProgress {
 public:
  PackingProgress(uint64_t totalBytes, bool verbose);

  // Whether the writer should be told to report here at all.
  bool Active() const { return terminal_ || verbose_; }
  void EntryStarted(std::string_view name, uint64_t size) override;
  void InputRead(uint64_t bytes) override;
  // Removes the line so that other text starts at the left margin.
  void Clear();
  // The closing line with -v ("N bytes in S s, R/s").
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(bool force);
  std::string Line() const;

  const uint64_t total_;
  const bool verbose_;
  const bool terminal_;
  const Clock::time_point start_;
  Clock::time_point lastDraw_;
  uint64_t done_ = 0;
  bool shown_ = false;
  std::string name_;
};

// "1.5 MiB", "300 B": sizes to three significant places.
std::string ByteCount(uint64_t bytes);

}  // namespace kvr::tool
