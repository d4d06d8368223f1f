// Whether a name comes back from a reader as it went in: the length limit counted in stored bytes,
// and the names readers would change or refuse; and the place two names would share on extraction.
#include "archiver/entry_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kvr {
namespace {

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(StoredNameFitTest, NamesReadersWouldChangeAreNamed) {
  const struct {
    const char* name;
    std::string utf8;
    NameFit want;
  } rows[] = {
      {"270 bytes, the most a reader keeps", "d/" + Repeat("a", 268), NameFit::kFits},
      {"271 bytes", "d/" + Repeat("a", 269), NameFit::kTooLong},
      {"counted in bytes, not characters", Repeat("\xC3\xBC", 136), NameFit::kTooLong},
      {"a separator counts as a byte", Repeat("ab/", 90) + "c", NameFit::kTooLong},
      {"Latin-1 bytes", "caf\xE9.txt", NameFit::kNotUtf8},
      {"UTF-8 kept", "caf\xC3\xA9.txt", NameFit::kFits},
      {"tab", "a\tb", NameFit::kControlCharacter},
      {"escape", "dir/\x1b[31m", NameFit::kControlCharacter},
      {"drive-like first folder", "c:/x", NameFit::kDriveRoot},
      {"a colon elsewhere is fine", "a/c:/x", NameFit::kFits},
      {"a lone drive-like name is fine", "c:", NameFit::kFits},
      {"parent folder part", "a/../b", NameFit::kDotDot},
      {"dots in a name are fine", "a/..b/c..", NameFit::kFits},
  };
  for (const auto& row : rows) EXPECT_EQ(CheckStoredName(row.utf8, false), row.want) << row.name;
  EXPECT_NE(NameFitText(NameFit::kTooLong).find("270"), std::string::npos);
}

TEST(StoredNameFitTest, ExtractedPlaceUnifiesSeparatorsAndEmptyParts) {
  const struct {
    const char* utf8;
    const char* want;
  } rows[] = {
      {"a/b", "a\\b"},       {"a\\b", "a\\b"}, {"/a//b/", "a\\b"},
      {"./a/./b", "a\\b"},   {"A/b", "A\\b"},  {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(ExtractedPlace(row.utf8), row.want) << row.utf8;
}

}  // namespace
}  // namespace kvr
