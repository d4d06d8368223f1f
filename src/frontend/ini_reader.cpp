// Line-by-line INI lookup. Language files are small (under 64 KiB), so every lookup scans the text
// again instead of building an index.
#include "frontend/ini_reader.h"

#include <utility>

namespace kvr {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Splits off the first line (without its CR LF or LF) from `rest`.
std::string_view NextLine(std::string_view& rest) {
  size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = (end == std::string_view::npos) ? std::string_view() : rest.substr(end + 1);
  return line;
}

// True with `name` set when the line is a section header "[name]" (the last "]" closes it).
bool SectionName(std::string_view line, std::string_view& name) {
  if (!line.starts_with('[')) return false;
  size_t close = line.rfind(']');
  if (close == std::string_view::npos) return false;
  name = TrimBlanks(line.substr(1, close - 1));
  return true;
}

}  // namespace

IniText::IniText(std::string text) : text_(std::move(text)) {
  if (std::string_view(text_).starts_with(kUtf8Bom)) text_.erase(0, kUtf8Bom.size());
}

std::string IniText::GetValue(std::string_view section, std::string_view key) const {
  std::string_view rest = text_;
  bool inSection = false;
  while (!rest.empty()) {
    std::string_view line = TrimBlanks(NextLine(rest));
    std::string_view name;
    if (SectionName(line, name)) {
      inSection = EqualsIgnoreCase(name, section);
      continue;
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualsIgnoreCase(TrimBlanks(line.substr(0, equals)), key)) continue;
    return std::string(CutToChars(StripQuotes(TrimBlanks(line.substr(equals + 1))), kMaxIniValueChars));
  }
  return {};
}

std::string_view CutToChars(std::string_view text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (startsCharacter && chars++ == maxChars) return text.substr(0, i);
  }
  return text;
}

}  // namespace kvr
