// /dev/tty through plain descriptors and termios; no stdio, so nothing is buffered behind a prompt.
#include "platform/terminal_device.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupt_catcher.h"

namespace kvr {
namespace {

// Turns echo off for its lifetime; the line end still echoes so the screen moves on. Both switches
// discard type-ahead (TCSAFLUSH), so text typed before the prompt, which was shown, never becomes
// part of a password, and nothing typed blind is left over for the next question.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (fd_ < 0 || ::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

TerminalDevice::TerminalDevice() { fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

TerminalDevice::~TerminalDevice() {
  if (fd_ >= 0) ::close(fd_);
}

bool TerminalDevice::Write(std::string_view text) {
  while (!text.empty() && fd_ >= 0) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(size_t(n));
  }
  return fd_ >= 0;
}

LineRead TerminalDevice::ReadLine(std::string& line, bool echo, size_t maxBytes, std::string_view prompt) {
  line.clear();
  if (fd_ < 0) return LineRead::EndOfInput;
  if (InterruptCatcher::Interrupted()) return LineRead::Interrupted;
  line.reserve(maxBytes);
  EchoOff quiet(echo ? -1 : fd_);
  if (!prompt.empty() && !Write(prompt)) return LineRead::EndOfInput;
  bool tooLong = false;
  for (;;) {
    if (!InterruptCatcher::WaitForInput(fd_)) return LineRead::Interrupted;
    char c;
    ssize_t n = ::read(fd_, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (InterruptCatcher::Interrupted()) return LineRead::Interrupted;
      continue;
    }
    if (n <= 0) {
      if (line.empty() && !tooLong) return LineRead::EndOfInput;
      break;
    }
    if (c == '\n') break;
    if (line.size() < maxBytes)
      line.push_back(c);
    else
      tooLong = true;
  }
  if (tooLong) return LineRead::TooLong;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineRead::Line;
}

}  // namespace kvr
