// The controlling terminal (/dev/tty) for a text user interface: writing, and reading a line with or
// without echo. A stop request (see platform/interrupt_catcher.h) makes a waiting read return.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvr {

enum class LineRead { Line, TooLong, EndOfInput, Interrupted };

class TerminalDevice {
 public:
  // Opens /dev/tty (close-on-exec, so started programs do not inherit this handle).
  TerminalDevice();
  ~TerminalDevice();
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // False when the process has no controlling terminal.
  bool IsOpen() const { return fd_ >= 0; }
  // Writes the whole text (resuming after signals); false on failure.
  bool Write(std::string_view text);
  // One line without its line end (a carriage return before the line feed is dropped as well). A line
  // longer than `maxBytes` is read to its end and gives TooLong, with its first `maxBytes` bytes in
  // `line`: nothing is cut silently. The buffer is reserved before the first byte arrives, so a
  // password is never copied by a reallocation; the caller clears it. With `echo` false the typed
  // characters are not shown and type-ahead is discarded; the echo comes back on every path.
  // A pending stop request gives Interrupted. `prompt` is written once echo is off, so that an answer
  // typed the moment the prompt shows is neither echoed nor discarded.
  LineRead ReadLine(std::string& line, bool echo, size_t maxBytes = kMaxLineBytes, std::string_view prompt = {});

  static constexpr size_t kMaxLineBytes = 4096;

 private:
  int fd_ = -1;
};

}  // namespace kvr
