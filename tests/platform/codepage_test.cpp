// Tests of text conversion: the UTF-8 heuristic, OEM and ANSI code pages with their environment
// overrides, UTF-16LE with surrogates, and conversion back into a code page.
#include "platform/codepage.h"

#include "platform_fixture.h"

namespace kvr {
namespace {

// Every test starts from the default code pages.
class CodePageTest : public ::testing::Test {
 protected:
  // Checks text conversion with tables of byte strings: UTF-8 validity and the looks-like-UTF-8
  // test, code page to UTF-8, UTF-16LE to UTF-8, and UTF-8 back into a code page. The OEM and ANSI
  // pages default to the names CodePageName reports unless KVR_OEM_CODEPAGE or KVR_ANSI_CODEPAGE
  // names another. The fixture therefore unsets both for each test, and single rows or tests set
  // one through ScopedEnv. Expected outputs change right after the variable does, so conversions
  // must see an override at the time of the call.
  test::ScopedEnv oem_{"KVR_OEM_CODEPAGE", std::nullopt};
  test::ScopedEnv ansi_{"KVR_ANSI_CODEPAGE", std::nullopt};
};

TEST_F(CodePageTest, Utf8Validity) {
  struct Row {
    const char* name;
    std::string input;
    bool valid;
    bool looksUtf8;
  };
  // Input looks like UTF-8 only when it is valid and holds at least one multi-byte sequence. Empty
  // and pure ASCII input is valid but does not count, and an embedded NUL does not spoil a later
  // sequence.
  const Row rows[] = {
      {"empty", "", true, false},
      {"ascii", "plain.txt", true, false},
      {"two bytes", "\xC3\xBC", true, true},
      {"three bytes", "\xE2\x82\xAC", true, true},
      {"four bytes", "\xF0\x9F\x98\x80", true, true},
      {"highest", "\xF4\x8F\xBF\xBF", true, true},
      {"embedded nul", std::string("a\0\xC3\xBC", 4), true, true},
      {"lone continuation", "\x80", false, false},
      {"truncated", "a\xE2\x82", false, false},
      {"overlong slash", "\xC0\xAF", false, false},
      {"overlong three bytes", "\xE0\x80\xAF", false, false},
      {"surrogate", "\xED\xA0\x80", false, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, false},
      {"latin-1 text", "M\xFCller", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsValidUtf8(row.input), row.valid);
    EXPECT_EQ(LooksLikeUtf8(row.input), row.looksUtf8);
  }
}

TEST_F(CodePageTest, ToUtf8ByCodePage) {
  struct Row {
    const char* name;
    CodePage page;
    std::string input;
    std::string want;
  };
  // ToUtf8 keeps input unchanged when it is already valid UTF-8, pure ASCII included. Otherwise it
  // decodes every byte through the chosen page, so an invalid or overlong pair becomes two code
  // page characters. A byte the page lacks is replaced, not dropped, and its neighbours survive.
  const Row rows[] = {
      {"oem u-umlaut", CodePage::Oem, "\x81", "\xC3\xBC"},
      {"oem box drawing", CodePage::Oem, "\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
      {"oem sharp s in a name", CodePage::Oem, "Stra\xE1" "e", "Stra\xC3\x9F" "e"},
      {"ansi euro", CodePage::Ansi, "\x80", "\xE2\x82\xAC"},
      {"ansi latin-1 range", CodePage::Ansi, "M\xFCller", "M\xC3\xBCller"},
      {"ansi unmapped byte", CodePage::Ansi, "a\x81z", "a\xEF\xBF\xBDz"},
      {"ascii kept", CodePage::Oem, "dir\\file.txt", "dir\\file.txt"},
      {"utf-8 kept", CodePage::Oem, "\xC3\xBC\xE2\x82\xAC", "\xC3\xBC\xE2\x82\xAC"},
      {"invalid utf-8 is code page", CodePage::Ansi, "\xC3\x28", "\xC3\x83("},
      {"overlong is code page", CodePage::Oem, "\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},
      {"embedded nul", CodePage::Ansi, std::string("\xFC\0\xFC", 3), std::string("\xC3\xBC\0\xC3\xBC", 5)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ToUtf8(row.input, row.page), row.want);
  }
  // With both variables unset, these are the default names.
  EXPECT_EQ(CodePageName(CodePage::Oem), "CP437");
  EXPECT_EQ(CodePageName(CodePage::Ansi), "CP1252");
}

TEST_F(CodePageTest, EnvironmentOverrides) {
  struct Row {
    const char* name;
    const char* variable;
    std::optional<std::string> value;
    CodePage page;
    std::string wantName;
    std::string input;
    std::string want;
  };
  // A bare number gains the CP prefix and a name is used as given. An unknown or empty value falls
  // back to the default, as the unchanged output for the same byte shows. The two variables never
  // affect each other's page.
  const Row rows[] = {
      {"oem number", "KVR_OEM_CODEPAGE", "850", CodePage::Oem, "CP850", "\x9B", "\xC3\xB8"},
      {"oem name as given", "KVR_OEM_CODEPAGE", "CP850", CodePage::Oem, "CP850", "\x9B", "\xC3\xB8"},
      {"oem unknown falls back", "KVR_OEM_CODEPAGE", "NO-SUCH-PAGE", CodePage::Oem, "CP437", "\x9B", "\xC2\xA2"},
      {"oem empty is default", "KVR_OEM_CODEPAGE", "", CodePage::Oem, "CP437", "\x9B", "\xC2\xA2"},
      {"ansi cyrillic", "KVR_ANSI_CODEPAGE", "1251", CodePage::Ansi, "CP1251", "\xC0", "\xD0\x90"},
      {"ansi unset again", "KVR_ANSI_CODEPAGE", std::nullopt, CodePage::Ansi, "CP1252", "\xC0", "\xC3\x80"},
      {"oem unaffected by ansi", "KVR_ANSI_CODEPAGE", "1251", CodePage::Oem, "CP437", "\x9B", "\xC2\xA2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Scoped to one iteration, so every row starts again from the fixture's unset state.
    test::ScopedEnv env(row.variable, row.value);
    EXPECT_EQ(CodePageName(row.page), row.wantName);
    EXPECT_EQ(ToUtf8(row.input, row.page), row.want);
  }
}

TEST_F(CodePageTest, Utf16LittleEndian) {
  struct Row {
    const char* name;
    std::string input;
    std::string want;
  };
  // Units are read as little-endian byte pairs. An unpaired high or low surrogate becomes one
  // replacement sequence while the next unit is still decoded, so with two highs and then a low
  // only the first high is replaced. A trailing odd byte is dropped, and a NUL unit is kept.
  const Row rows[] = {
      {"empty", "", ""},
      {"ascii", std::string("A\0b\0", 4), "Ab"},
      {"nul kept", std::string("\0\0", 2), std::string("\0", 1)},
      {"two and three bytes", std::string("\xFC\0\xAC\x20", 4), "\xC3\xBC\xE2\x82\xAC"},
      {"surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
      {"high then letter", std::string("\x3D\xD8" "A\0", 4), "\xEF\xBF\xBD" "A"},
      {"high at end", std::string("A\0\x3D\xD8", 4), "A\xEF\xBF\xBD"},
      {"lone low", std::string("\x00\xDE" "A\0", 4), "\xEF\xBF\xBD" "A"},
      {"two highs then low", std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"odd last byte dropped", std::string("A\0B", 3), "A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Utf16LeToUtf8(row.input), row.want);
  }
}

TEST_F(CodePageTest, FromUtf8) {
  struct Row {
    const char* name;
    CodePage page;
    std::string input;
    bool ok;
    std::string want;
  };
  const Row rows[] = {
      {"oem u-umlaut", CodePage::Oem, "\xC3\xBC", true, "\x81"},
      {"ansi euro", CodePage::Ansi, "pa\xE2\x82\xAC", true, "pa\x80"},
      {"ascii", CodePage::Ansi, "secret", true, "secret"},
      {"empty", CodePage::Oem, "", true, ""},
      {"euro not in oem", CodePage::Oem, "\xE2\x82\xAC", false, ""},
      {"emoji not in ansi", CodePage::Ansi, "a\xF0\x9F\x98\x80", false, ""},
      {"cyrillic not in ansi", CodePage::Ansi, "\xD0\x90", false, ""},
      {"invalid utf-8", CodePage::Ansi, "\xC3\x28", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out;
    // FromUtf8 returns false for input that is not valid UTF-8 or that holds a character the page
    // cannot encode; out is compared only on success.
    EXPECT_EQ(FromUtf8(row.input, row.page, out), row.ok);
    if (row.ok) {
      EXPECT_EQ(out, row.want);
    }
  }
  // Once ANSI names page 1251, the Cyrillic letter rejected above converts to a single byte.
  test::ScopedEnv env("KVR_ANSI_CODEPAGE", "1251");
  std::string out;
  ASSERT_TRUE(FromUtf8("\xD0\x90", CodePage::Ansi, out));
  EXPECT_EQ(out, "\xC0");
}

}  // namespace
}  // namespace kvr
