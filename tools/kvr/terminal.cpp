// Terminal questions on /dev/tty, with echo switched off for passwords and restored afterwards.
#include "kvr/terminal.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "crypto/secure_zero.h"
#include "kvr/interrupt.h"

namespace kvr::tool {
namespace {

constexpr size_t kLineCapacity = 4096;
constexpr size_t kSecretCapacity = 1024;

}  // namespace

Terminal::Terminal() {
  if (::isatty(STDIN_FILENO)) fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

Terminal::~Terminal() {
  if (fd_ >= 0) ::close(fd_);
}

bool Terminal::Write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR && !Interrupted()) continue;
    if (n <= 0) return false;
    text.remove_prefix(size_t(n));
  }
  return true;
}

bool Terminal::ReadLine(char* buffer, size_t capacity, size_t& length, bool& overflow) {
  length = 0;
  overflow = false;
  for (;;) {
    char c;
    const ssize_t n = ::read(fd_, &c, 1);
    if (n < 0 && errno == EINTR && !Interrupted()) continue;
    if (n <= 0 || Interrupted()) return false;
    if (c == '\n') return true;
    if (c == '\r') continue;
    if (length < capacity)
      buffer[length++] = c;
    else
      overflow = true;
  }
}

std::optional<std::string> Terminal::AskLine(std::string_view prompt) {
  if (fd_ < 0 || !Write(prompt)) return std::nullopt;
  std::array<char, kLineCapacity> buffer;
  size_t length = 0;
  bool overflow = false;
  if (!ReadLine(buffer.data(), buffer.size(), length, overflow)) {
    Write("\n");
    return std::nullopt;
  }
  return std::string(buffer.data(), length);
}

bool Terminal::AskSecret(std::string_view prompt, std::string& secret) {
  SecureClear(secret);
  if (fd_ < 0) return false;
  termios saved{};
  const bool canHide = ::tcgetattr(fd_, &saved) == 0;
  if (canHide) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd_, TCSAFLUSH, &quiet);
  }
  std::array<char, kSecretCapacity> buffer;
  size_t length = 0;
  bool overflow = false;
  bool ok = Write(prompt) && ReadLine(buffer.data(), buffer.size(), length, overflow);
  if (canHide) ::tcsetattr(fd_, TCSAFLUSH, &saved);
  if (!ok) Write("\n");
  if (ok && overflow) {
    Write("kvr: the password is too long\n");
    ok = false;
  }
  if (ok) {
    secret.reserve(length + 1);
    secret.assign(buffer.data(), length);
  }
  SecureZero(buffer.data(), buffer.size());
  return ok;
}

}  // namespace kvr::tool
