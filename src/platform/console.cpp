// Standard streams through write(2), so stub code needs no stdio buffering or iostreams.
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace kvr {
namespace {

// Loops because write may accept only part of the text; each call's count is trimmed off the front
// until nothing is left.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      // A signal interrupted the call before any byte went out, so the same remaining text is
      // retried.
      if (errno == EINTR) continue;
      return false;
    }
    // For example, 10 bytes written of 25 leaves the last 15 for the next call.
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int DescriptorOf(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input: return STDIN_FILENO;
    case StandardStream::Output: return STDOUT_FILENO;
    case StandardStream::Error: return STDERR_FILENO;
  }
  // Reached only for a value outside the enum; -1 makes isatty and ioctl fail, so IsTerminal gives
  // false and TerminalColumns 0.
  return -1;
}

}  // namespace

bool WriteToStderr(std::string_view text) { return WriteAll(STDERR_FILENO, text); }
bool WriteToStdout(std::string_view text) { return WriteAll(STDOUT_FILENO, text); }

bool IsTerminal(StandardStream stream) { return ::isatty(DescriptorOf(stream)) != 0; }

size_t TerminalColumns(StandardStream stream) {
  winsize size{};
  if (::ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace kvr
