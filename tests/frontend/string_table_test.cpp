// Loading language texts: escape conversion, the shipped English file, refused translations and
// single-byte (ANSI) language files.
#include "frontend/string_table.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/text_format.h"
#include "frontend_fixture.h"

namespace kvr {
namespace {

// ConvertEscapes rewrites the string in place: backslash-n becomes CR LF and backslash-t a tab,
// while backslash-r and a trailing backslash are left untouched, so "x\\r" and "end\\" come back
// unchanged.
TEST(EscapeTest, Conversions) {
  struct Case {
    const char* input;
    const char* want;
  } cases[] = {
      {"a\\nb", "a\r\nb"},
      {"a\\\\nb", "a\\\r\nb"},  // the second backslash still starts an escape
      {"a\\tb", "a\tb"},
      {"C:\\\\DOS", "C:\\\\DOS"},  // a doubled backslash stays doubled
      {"x\\r", "x\\r"},
      {"end\\", "end\\"},
      {"\\n\\t\\n", "\r\n\t\r\n"},
      {"no escapes", "no escapes"},
  };
  // Each case works on a copy because the call changes its argument; the input is streamed so a
  // failure names its case.
  for (const Case& c : cases) {
    std::string text = c.input;
    ConvertEscapes(text);
    EXPECT_EQ(text, c.want) << c.input;
  }
}

// Reads the shipped file from the source tree and requires every index from 0 to kStringCount - 1
// to hold text.
TEST(StringTableTest, EnglishFileLoads) {
  StringTable strings;
  ASSERT_TRUE(strings.LoadLanguage(KVR_SOURCE_DIR "/resources/lang/english.ini"));
  for (int k = 0; k < kStringCount; ++k) EXPECT_FALSE(strings[k].empty()) << k;
  // String 34 must carry exactly four inserts; RefusedLanguages shows that a file giving it three
  // or five is rejected.
  EXPECT_TRUE(strings.CountStringInserts(34, 4));
  EXPECT_EQ(strings[0], "Ok");
  EXPECT_EQ(strings[24], "The file \"%s\" is password protected. Please enter the correct password.");
  EXPECT_EQ(strings[14], "Click on 'Extract' to extract all files from this\r\narchive to the specified folder.");
  // The "\\r" survives as a literal backslash and r, because only backslash-n and backslash-t are
  // converted.
  EXPECT_EQ(strings[55], "Extracting %s, %lu%%\\r");
  EXPECT_EQ(strings[67], "-p: pPath. Set target path for decompression (e.g. pC:\\\\DOS).\r\n");
  EXPECT_EQ(strings[70], "\r\n\t\t( %s = %s | %s = %s )");
  EXPECT_EQ(strings[73].substr(0, 11), "\r\nWarning: ");
  EXPECT_EQ(FormatText(strings[13], {"setup.run", 12u}), "setup.run: 12 file(s)/folder(s) extracted/tested.");
  // String 21 uses numbered inserts: the third argument, 4, lands first, followed by the date and
  // the time.
  EXPECT_EQ(FormatText(strings[21], {"1/2/24", "9:30", 4}), "4 KB\r\nlast modified 1/2/24, 9:30");
  // Indices past either end give an empty string instead of failing.
  EXPECT_TRUE(strings[kStringCount].empty());
  EXPECT_TRUE(strings[-1].empty());
}

TEST(StringTableTest, RefusedLanguages) {
  const std::string valid = test::ValidLanguage();
  // Builds a variant of the valid text by swapping the first occurrence of one fragment.
  auto replaceLine = [&](const std::string& from, const std::string& to) {
    std::string text = valid;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // ValidLanguage(n) yields the valid text without key n, as the missing-key cases use it; "%%s"
  // is still counted as one insert, so three %s plus it reach four, while "%S" is not counted.
  struct Case {
    const char* name;
    std::string text;
    bool want;
  } cases[] = {
      {"valid", valid, true},
      {"no description section", replaceLine("[description]\n0=Test\n", ""), false},
      {"empty language name", replaceLine("0=Test\n", "0=\n"), false},
      {"missing key 73", test::ValidLanguage(73), false},
      {"missing key 0", test::ValidLanguage(0), false},
      {"single blank value", replaceLine("5=String 5", "5= "), false},
      {"string 34 with three %s", replaceLine("34=%s %s %s %s", "34=%s %s %s"), false},
      {"string 34 with five %s", replaceLine("34=%s %s %s %s", "34=%s %s %s %s %s"), false},
      {"%%s counts once", replaceLine("34=%s %s %s %s", "34=%s %s %s %%s"), true},
      {"%S is no insert", replaceLine("34=%s %s %s %s", "34=%s %s %s %S"), false},
  };
  for (const Case& c : cases) {
    StringTable strings;
    EXPECT_EQ(strings.LoadLanguageText(c.text), c.want) << c.name;
  }
}

// A failed load keeps what was already stored: with key 73 missing, key 72 is still read.
TEST(StringTableTest, StringsBeforeAFailureStay) {
  StringTable strings;
  EXPECT_FALSE(strings.LoadLanguageText(test::ValidLanguage(73)));
  EXPECT_EQ(strings[72], "String 72");
}

class LanguageFileTest : public test::FolderTest {};

// A file without a UTF-8 mark is taken as CP1252 and converted, so each of the three single bytes
// becomes its multi-byte UTF-8 form.
TEST_F(LanguageFileTest, AnsiFileIsConvertedToUtf8) {
  std::string text = test::ValidLanguage();
  text.replace(text.find("1=String 1\n"), 11, "1=Gr\xFC\xDF" "e \x80\n");  // CP1252: u-umlaut, sharp s, euro
  test::WriteFile(At("ansi.ini"), text);
  StringTable strings;
  ASSERT_TRUE(strings.LoadLanguage(At("ansi.ini").c_str()));
  EXPECT_EQ(strings[1], "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
}

// After the EF BB BF mark the text is used as UTF-8 unchanged, and the mark does not spoil the
// first section.
TEST_F(LanguageFileTest, Utf8FileWithMarkIsKept) {
  std::string text = "\xEF\xBB\xBF" + test::ValidLanguage();
  text.replace(text.find("1=String 1\n"), 11, "1=Gr\xC3\xBC\xC3\x9F" "e\n");
  test::WriteFile(At("utf8.ini"), text);
  StringTable strings;
  ASSERT_TRUE(strings.LoadLanguage(At("utf8.ini").c_str()));
  EXPECT_EQ(strings[1], "Gr\xC3\xBC\xC3\x9F" "e");
}

// Both an absent path and a null pointer return false.
TEST_F(LanguageFileTest, MissingFileIsRefused) {
  StringTable strings;
  EXPECT_FALSE(strings.LoadLanguage(At("absent.ini").c_str()));
  EXPECT_FALSE(strings.LoadLanguage(nullptr));
}

}  // namespace
}  // namespace kvr
