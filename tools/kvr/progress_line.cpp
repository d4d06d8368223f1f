// Progress bar drawing: percentage of all announced bytes, a bar, and the current entry's name cut to
// the terminal's width. Redrawn only when the percentage or the entry changes.
#include "kvr/progress_line.h"

#include <algorithm>
#include <iostream>

#include "kvr/display_text.h"
#include "platform/console.h"

namespace kvr::tool {
namespace {

constexpr int kBarWidth = 24;

// Assumed when the terminal does not tell its width.
constexpr size_t kDefaultWidth = 80;

size_t TerminalWidth() {
  const size_t columns = TerminalColumns(StandardStream::Error);
  return columns > 0 ? columns : kDefaultWidth;
}

}  // namespace

ProgressLine::ProgressLine() : enabled_(IsTerminal(StandardStream::Error)) {}

void ProgressLine::AddTotal(uint64_t bytes) { total_ += bytes; }

void ProgressLine::SetEntry(std::string_view displayName) {
  name_ = displayName;
  lastPercent_ = -1;
  Draw();
}

void ProgressLine::Advance(uint64_t bytes) {
  done_ += bytes;
  Draw();
}

void ProgressLine::Draw() {
  if (!enabled_) return;
  const uint64_t done = std::min(done_, total_);
  const int percent = total_ == 0 ? 100 : int(done * 100 / total_);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  const int filled = percent * kBarWidth / 100;
  std::string line = "\r[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), ' ') + "] ";
  line += (percent < 10 ? "  " : percent < 100 ? " " : "") + std::to_string(percent) + "% ";
  const size_t width = TerminalWidth();
  const size_t used = line.size() - 1;
  line += width > used + 1 ? CutToWidth(name_, width - used - 1) : std::string();
  line += "\x1b[K";
  std::cerr << line << std::flush;
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  std::cerr << "\r\x1b[K" << std::flush;
  shown_ = false;
  lastPercent_ = -1;
}

}  // namespace kvr::tool
