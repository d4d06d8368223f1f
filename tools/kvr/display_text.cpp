// Display helpers: printable names and times, and the tool's sentences for engine results (from the
// error list).
#include "kvr/display_text.h"

#include <filesystem>

#include "util/terminal_text.h"

namespace kvr::tool {

std::string Printable(std::string_view text, bool keepLines) {
  return TerminalSafe(text, keepLines ? LineBreaks::Keep : LineBreaks::Replace);
}

std::string DescribeError(ErrorCode code) { return std::string(ErrorSentence(code)) + " (" + ErrorName(code) + ")"; }

std::string CutToWidth(std::string_view text, size_t width) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // a continuation byte
    if (chars++ == width) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

std::string ShortPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  if (ec) return Printable(path);
  const std::string relative = std::filesystem::path(path).lexically_proximate(current).string();
  return Printable(relative.rfind("..", 0) == 0 ? path : relative);
}

}  // namespace kvr::tool
