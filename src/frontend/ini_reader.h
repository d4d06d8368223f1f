// Reads values from an INI text with the rules of the Windows profile-string reader, which the
// language files were written for: case-insensitive names, blanks and surrounding quotes dropped, first
// occurrence wins, values cut to 2046 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvr {

// Longest value handed out, in characters (a 2047-byte buffer with its terminator).
inline constexpr size_t kMaxIniValueChars = 2046;

class IniText {
 public:
  // `text` is UTF-8 with CR LF or LF line ends; a leading byte-order mark is skipped.
  explicit IniText(std::string text);

  // The value of the first `key` line in a `section` section, or empty when there is none. Lines without
  // "=" are ignored; a "[" line without "]" is an ordinary line.
  std::string GetValue(std::string_view section, std::string_view key) const;

 private:
  std::string text_;
};

// The first `maxChars` UTF-8 characters of `text` (never a split sequence).
std::string_view CutToChars(std::string_view text, size_t maxChars);

}  // namespace kvr
