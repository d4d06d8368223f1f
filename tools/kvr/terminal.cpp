// Terminal questions on /dev/tty through the platform's terminal device, with echo switched off for
// passwords and restored afterwards.
#include "kvr/terminal.h"

#include "crypto/secure_zero.h"
#include "platform/console.h"

namespace kvr::tool {
namespace {

constexpr size_t kLineCapacity = TerminalDevice::kMaxLineBytes;
constexpr size_t kSecretCapacity = 1024;

}  // namespace

Terminal::Terminal() : present_(IsTerminal(StandardStream::Input) && device_.IsOpen()) {}

std::optional<std::string> Terminal::AskLine(std::string_view prompt) {
  if (!present_ || !device_.Write(prompt)) return std::nullopt;
  std::string line;
  if (device_.ReadLine(line, true, kLineCapacity) != LineRead::Line) {
    device_.Write("\n");
    return std::nullopt;
  }
  return line;
}

bool Terminal::AskSecret(std::string_view prompt, std::string& secret) {
  SecureClear(secret);
  if (!present_) return false;
  const LineRead read = device_.ReadLine(secret, false, kSecretCapacity, prompt);
  if (read == LineRead::Line) return true;
  SecureClear(secret);
  device_.Write(read == LineRead::TooLong ? "kvr: the password is too long\n" : "\n");
  return false;
}

}  // namespace kvr::tool
