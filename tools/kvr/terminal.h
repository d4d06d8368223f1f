// The user's terminal, when there is one: questions answered with a line, and passwords typed without
// echo. The tool counts a terminal as present when standard input is one and /dev/tty opens; without
// it every question goes unanswered and callers fall back to a safe answer instead of blocking a script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal_device.h"

namespace kvr::tool {

class Terminal {
 public:
  Terminal();

  bool Present() const { return present_; }
  // The line typed after `prompt`, without its end of line; nothing without a terminal, at the end of
  // input, after Ctrl-C or for a line too long to be an answer.
  std::optional<std::string> AskLine(std::string_view prompt);
  // Reads a line with echo off into `secret` (replacing its content; it is reserved first so the text
  // is never copied into a second buffer). False when nothing could be read or it was too long.
  bool AskSecret(std::string_view prompt, std::string& secret);

 private:
  TerminalDevice device_;
  bool present_ = false;
};

}  // namespace kvr::tool
