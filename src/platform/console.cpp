// Standard streams through write(2), so stub code needs no stdio buffering or iostreams.
#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

namespace kvr {
namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteToStderr(std::string_view text) { return WriteAll(STDERR_FILENO, text); }
bool WriteToStdout(std::string_view text) { return WriteAll(STDOUT_FILENO, text); }

}  // namespace kvr
