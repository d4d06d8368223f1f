// /dev/tty through plain descriptors and termios; no stdio, so nothing is buffered behind a prompt.
#include "platform/terminal_device.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kvr {
namespace {

volatile sig_atomic_t gInterrupted = 0;
struct sigaction gPreviousAction;

void NoteInterrupt(int) { gInterrupted = 1; }

// Turns echo off for its lifetime; the line end still echoes so the screen moves on.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = ::tcsetattr(fd_, TCSANOW, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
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

LineRead TerminalDevice::ReadLine(std::string& line, bool echo) {
  line.clear();
  if (fd_ < 0) return LineRead::EndOfInput;
  if (gInterrupted) return LineRead::Interrupted;
  EchoOff quiet(echo ? -1 : fd_);
  for (;;) {
    char c;
    ssize_t n = ::read(fd_, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (gInterrupted) return LineRead::Interrupted;
      continue;
    }
    if (n <= 0) return line.empty() ? LineRead::EndOfInput : LineRead::Line;
    if (c == '\n') break;
    if (line.size() < kMaxLineBytes) line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineRead::Line;
}

InterruptCatcher::InterruptCatcher() {
  gInterrupted = 0;
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read must return
  ::sigaction(SIGINT, &action, &gPreviousAction);
}

InterruptCatcher::~InterruptCatcher() { ::sigaction(SIGINT, &gPreviousAction, nullptr); }

bool InterruptCatcher::TakeInterrupt() {
  if (!gInterrupted) return false;
  gInterrupted = 0;
  return true;
}

}  // namespace kvr
