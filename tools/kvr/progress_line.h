// The progress bar of extraction and test runs: one line on stderr, redrawn in place, shown only
// when stderr is a terminal. Anything else printed during a run clears it first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvr::tool {

class ProgressLine {
 public:
  ProgressLine();

  // Each volume announces the bytes of the entries that start in it.
  void AddTotal(uint64_t bytes);
  void SetEntry(std::string_view displayName);
  void Advance(uint64_t bytes);
  // Removes the line so that other text starts at the left margin.
  void Clear();

 private:
  void Draw();

  bool enabled_ = false;
  bool shown_ = false;
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  int lastPercent_ = -1;
  std::string name_;
};

}  // namespace kvr::tool
