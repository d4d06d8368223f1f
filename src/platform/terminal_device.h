// The controlling terminal (/dev/tty) for a text user interface: writing, reading a line with or
// without echo, and Ctrl-C caught as a request instead of ending the process.
#pragma once

#include <string>
#include <string_view>

namespace kvr {

enum class LineRead { Line, EndOfInput, Interrupted };

class TerminalDevice {
 public:
  // Opens /dev/tty (close-on-exec, so started programs do not inherit this handle).
  TerminalDevice();
  ~TerminalDevice();
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // False when the process has no controlling terminal.
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(std::string_view text);
  // One line without its line end, at most kMaxLineBytes (the rest of a longer line is dropped).
  // With `echo` false the typed characters are not shown (passwords); the echo comes back on every path.
  // A Ctrl-C while waiting gives Interrupted when an InterruptCatcher is installed.
  LineRead ReadLine(std::string& line, bool echo);

  static constexpr size_t kMaxLineBytes = 4096;

 private:
  int fd_ = -1;
};

// While one exists, Ctrl-C (SIGINT) only sets a flag and makes a waiting read return; the previous
// handling comes back when it is destroyed.
class InterruptCatcher {
 public:
  InterruptCatcher();
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // True once for every Ctrl-C since the last call.
  static bool TakeInterrupt();
};

}  // namespace kvr
