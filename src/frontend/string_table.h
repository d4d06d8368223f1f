// The 74 numbered texts of the language file. Every user-visible text except the start-up errors comes
// from here; the other front-end parts refer to them by number.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kvr {

inline constexpr int kStringCount = 74;
// The signature message is formatted with four texts; a language whose string holds a different number
// of "%s" is refused as a whole.
inline constexpr int kSignatureStringIndex = 34;
inline constexpr int kSignatureStringInserts = 4;
// Language files come from a payload, whose language text is under 64 KiB; anything far larger is not
// one of ours.
inline constexpr size_t kMaxLanguageFileBytes = 1u << 20;

class StringTable {
 public:
  // Loads all strings from the INI file at `path` (language name in key "0" of section "description",
  // strings in keys "0" to "73" of section "data"). False when the file cannot be read, the language name or any string is empty, or
  // string 34 does not hold exactly four "%s". Strings loaded before a failure stay.
  bool LoadLanguage(const char* path);
  // The same from the file's bytes (UTF-8, else the ANSI code page).
  bool LoadLanguageText(std::string_view bytes);

  // True when string `index` holds exactly `expected` "%s": every "%" followed by "s" counts, so "%%s"
  // counts once. False for an index outside 0..73.
  bool CountStringInserts(int index, int expected) const;

  // String `index` (escapes converted, UTF-8); empty for an index outside 0..73.
  const std::string& Get(int index) const;
  const std::string& operator[](int index) const { return Get(index); }

 private:
  std::array<std::string, kStringCount> strings_;
};

// In place: backslash-n becomes CR LF, backslash-t a tab; any other backslash stays, and the character
// after it is examined on its own (so "a\\nb" becomes a, backslash, CR, LF, b). Never lengthens.
void ConvertEscapes(std::string& text);

// Language file bytes as UTF-8: a byte-order mark is dropped; valid UTF-8 stays, anything else is
// converted from the ANSI code page.
std::string LanguageTextToUtf8(std::string_view bytes);

}  // namespace kvr
