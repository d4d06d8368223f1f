// The user's terminal, when there is one: questions answered with a line, and passwords typed without
// echo. The tool counts a terminal as present when standard input is one and /dev/tty opens; without
// it every question goes unanswered and callers fall back to a safe answer instead of blocking a script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvr::tool {

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Present() const { return fd_ >= 0; }
  // The line typed after `prompt`, without its end of line; nothing without a terminal, at the end of
  // input or after Ctrl-C.
  std::optional<std::string> AskLine(std::string_view prompt);
  // Reads a line with echo off into `secret` (replacing its content; it is reserved first so the text
  // is never copied into a second buffer). False when nothing could be read.
  bool AskSecret(std::string_view prompt, std::string& secret);

 private:
  bool Write(std::string_view text);
  // Reads up to the end of the line; bytes beyond `capacity` are dropped (and `overflow` set).
  bool ReadLine(char* buffer, size_t capacity, size_t& length, bool& overflow);

  int fd_ = -1;
};

}  // namespace kvr::tool
