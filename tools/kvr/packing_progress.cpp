// Drawing the packing progress: the redraw interval keeps a terminal readable and the cost of a fast
// run at a clock read per chunk; the speed is the average since the start, which reads calmer than
// the rate of the last interval.
#include "kvr/packing_progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "kvr/display_text.h"
#include "platform/console.h"

namespace kvr::tool {
namespace {

// On a terminal the line is redrawn at most five times a second.
constexpr auto kTerminalInterval = std::chrono::milliseconds(200);
// Without a terminal, and only with -v, a plain line is printed at most every five seconds; as the
// longer interval it also seeds lastDraw_ in the constructor.
constexpr auto kPlainInterval = std::chrono::seconds(5);
constexpr size_t kDefaultWidth = 80;
constexpr double kUnitStep = 1024.0;
// TiB is the largest unit; bigger sizes stay in TiB with a larger number.
constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};

double Seconds(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double>(span).count();
}

}  // namespace

std::string ByteCount(uint64_t bytes) {
  double value = double(bytes);
  size_t unit = 0;
  // Divides by 1024 until the value drops below 1024 or the last unit is reached: 1572864 bytes
  // gives 1.5 with unit MiB.
  while (value >= kUnitStep && unit + 1 < std::size(kUnits)) {
    value /= kUnitStep;
    ++unit;
  }
  // Sizes below 1024 bytes are printed exactly, without decimals.
  if (unit == 0) return std::to_string(bytes) + " B";
  char text[32];
  // Fewer decimals as the value grows: 1.5 prints "1.50 MiB", 15.5 prints "15.5 KiB", 150.3 prints
  // "150 KiB".
  std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}

// Setting lastDraw_ one plain interval before start_ puts the first Draw past both intervals.
PackingProgress::PackingProgress(uint64_t totalBytes, bool verbose)
    : total_(totalBytes), verbose_(verbose), terminal_(IsTerminal(StandardStream::Error)), start_(Clock::now()),
      lastDraw_(start_ - kPlainInterval) {}  // the first report draws at once

void PackingProgress::EntryStarted(std::string_view name, uint64_t) {
  name_ = DisplayName(name);
  Draw(false);
}

void PackingProgress::InputRead(uint64_t bytes) {
  done_ += bytes;
  Draw(false);
}

std::string PackingProgress::Line() const {
  // done_ is clamped to total_, so files that grew since the scan never push the figure past 100%.
  // With total_ 0 the line reads 100%.
  const uint64_t done = std::min(done_, total_);
  const int percent = total_ == 0 ? 100 : int(done * 100 / total_);
  const double seconds = Seconds(Clock::now() - start_);
  // The percentage is right-aligned in three columns: 5 gets two leading spaces, 42 gets one.
  std::string line = (percent < 10 ? "  " : percent < 100 ? " " : "") + std::to_string(percent) + "% " +
                     ByteCount(done) + " of " + ByteCount(total_);
  // The speed is the bytes done over all seconds since start_; the guard skips it when no time has
  // passed yet.
  if (seconds > 0) line += ", " + ByteCount(uint64_t(double(done) / seconds)) + "/s";
  return line + "  ";
}

void PackingProgress::Draw(bool force) {
  if (!Active()) return;
  const Clock::time_point now = Clock::now();
  // Unless forced, a draw within the interval for the current kind of output is skipped. lastDraw_
  // changes only when a line is actually drawn.
  if (!force && now - lastDraw_ < (terminal_ ? kTerminalInterval : kPlainInterval)) return;
  lastDraw_ = now;
  std::string line = Line();
  if (!terminal_) {
    // Plain output is one full line per draw and never sets shown_, so Clear has nothing to erase.
    std::cerr << "kvr: " << line << Printable(name_) << "\n";
    return;
  }
  const size_t columns = TerminalColumns(StandardStream::Error);
  const size_t width = columns > 0 ? columns : kDefaultWidth;
  // The name gets only the columns left after the counts, minus one so the line never reaches the
  // last column; with no room left the name is dropped.
  if (width > line.size() + 1) line += CutToWidth(Printable(name_), width - line.size() - 1);
  // \r returns to the start of the line, and \x1b[K erases whatever a longer earlier line left to
  // the right.
  std::cerr << "\r" << line << "\x1b[K" << std::flush;
  shown_ = true;
}

void PackingProgress::Clear() {
  if (!shown_) return;
  std::cerr << "\r\x1b[K" << std::flush;
  shown_ = false;
}

void PackingProgress::Finish() {
  Clear();
  if (!verbose_) return;
  const double seconds = Seconds(Clock::now() - start_);
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f s", seconds);
  // The summary uses done_ unclamped, so it reports the bytes actually read.
  std::cerr << "kvr: " << ByteCount(done_) << " read in " << elapsed;
  if (seconds > 0) std::cerr << ", " << ByteCount(uint64_t(double(done_) / seconds)) << "/s";
  std::cerr << "\n";
}

}  // namespace kvr::tool
