// The INI reader's profile-string rules: names, blanks, quotes, duplicates, the value cap, line ends.
#include "frontend/ini_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

// The cases below pin GetValue's rules. Section and key names match in any letter case and ignore
// surrounding blanks. The first occurrence of a key wins, and a repeated section header adds to
// the earlier one. A line without '=' is skipped. A header missing its closing bracket does not
// start a section, so keys after it stay in the previous one. Quotes are stripped only when the
// same quote opens and closes the value. A missing key or section reads as an empty string.
TEST(IniReaderTest, Lookups) {
  const IniText ini(
      "\xEF\xBB\xBF[Data]\r\n"
      "  Key  =  spaced value \t\r\n"
      "quoted=\"  kept blanks  \"\n"
      "single='x'\n"
      "mismatched=\"x'\n"
      "inner=The file \"%s\" is here.\n"
      "lonequote=\"\n"
      "blank= \n"
      "key=second occurrence\n"
      "no equals sign here\n"
      "[ other ]\n"
      "key=other section\n"
      "[data]\n"
      "late=from a repeated section\n"
      "[broken\n"
      "afterbroken=still data\n");
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {
      {"data", "key", "spaced value"},
      {"DATA", "KEY", "spaced value"},
      {"data", "quoted", "  kept blanks  "},
      {"data", "single", "x"},
      {"data", "mismatched", "\"x'"},
      {"data", "inner", "The file \"%s\" is here."},
      {"data", "lonequote", "\""},
      {"data", "blank", ""},
      {"data", "missing", ""},
      {"other", "key", "other section"},
      {"data", "late", "from a repeated section"},
      {"data", "afterbroken", "still data"},
      {"nosection", "key", ""},
  };
  for (const Case& c : cases) {
    // Streams section and key with any failure, so a failing row names itself.
    EXPECT_EQ(ini.GetValue(c.section, c.key), c.want) << c.section << "/" << c.key;
  }
}

TEST(IniReaderTest, ValueCapCountsCharactersNotBytes) {
  std::string ascii(3000, 'a');
  // Cut to kMaxIniValueChars characters: 3000 ASCII bytes become exactly that many 'a's.
  EXPECT_EQ(IniText("[s]\nk=" + ascii + "\n").GetValue("s", "k"), std::string(kMaxIniValueChars, 'a'));

  // 2045 ASCII characters, then two-byte characters: the 2046th is kept whole, the 2047th dropped.
  std::string mixed = std::string(kMaxIniValueChars - 1, 'a') + "\xC3\xBC\xC3\xBC";
  // No trailing newline here, so the value ends at the end of the text, and the cap is still
  // applied by characters.
  EXPECT_EQ(IniText("[s]\nk=" + mixed).GetValue("s", "k"), std::string(kMaxIniValueChars - 1, 'a') + "\xC3\xBC");

  std::string exact(kMaxIniValueChars, 'b');
  // A value exactly at the cap comes back whole, so the limit is inclusive.
  EXPECT_EQ(IniText("[s]\nk=" + exact).GetValue("s", "k"), exact);
}

}  // namespace
}  // namespace kvr
