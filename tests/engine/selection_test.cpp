// Which entries a pattern list, an exclude list and a filter select.
#include <gtest/gtest.h>

#include "engine/file_spec_list.h"

namespace kvr {
namespace {

// Patterns(): wraps the given patterns in a pattern-kind list for MatchesList.
FileSpecList Patterns(std::initializer_list<const char*> patterns) {
  FileSpecList list(kPatternList);
  for (const char* p : patterns) list.AddPattern(p);
  return list;
}

TEST(Selection, PatternsMatchNamePartsAndFolders) {
  struct Case {
    const char* name;
    const char* pattern;
    bool want;
  };
  // Matching ignores case and uses backslash folders. "README" alone matches only a top-level
  // name, while "DOCS\*.TXT" also reaches deeper folders. "*.*" matches anything, and "x\a.txt"
  // matches a drive-prefixed path by its tail.
  const Case cases[] = {
      {"ReadMe.TXT", "readme.txt", true},
      {"docs\\a.txt", "*.TXT", true},
      {"docs\\deep\\a.txt", "DOCS\\*.TXT", true},
      {"other\\a.txt", "DOCS\\*.TXT", false},
      {"README", "README", true},
      {"docs\\README", "README", false},
      {"docs\\README", "docs\\README", true},
      {"docs\\", "*.*", true},
      {"anything\\at\\all", "*.*", true},
      {"a", "/", false},
      {"C:\\x\\a.txt", "x\\a.txt", true},
      {"abc", "a?c", true},
      {"abc", "a?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
    EXPECT_EQ(MatchesList(c.name, Patterns({c.pattern})), c.want);
  }
  // An empty pattern list selects nothing.
  EXPECT_FALSE(MatchesList("a", FileSpecList(kPatternList)));
}

TEST(Selection, ExcludesAndFilters) {
  FileEntry entry;
  entry.name = "A\\B.TMP";
  const FileSpecList all = Patterns({"*.*"});
  const FileSpecList tmp = Patterns({"*.tmp"});
  EXPECT_TRUE(IsSelected(entry, all, nullptr, nullptr));
  // An exclude match wins over the include list.
  EXPECT_FALSE(IsSelected(entry, all, &tmp, nullptr));

  // Dates inside 1999: after 1999-01-01 and before 2000-01-01 (the bounds come in that order).
  SelectionFilter between;
  between.tests = SelectionFilter::kBetweenDates;
  // DOS date packing: year minus 1980 at bit 25, month at bit 21, day at bit 16. So dateA is
  // 2000-01-01 and dateB is 1999-01-01, given upper bound first.
  between.dateA = int32_t(((2000 - 1980) << 25) | (1 << 21) | (1 << 16));
  between.dateB = int32_t(((1999 - 1980) << 25) | (1 << 21) | (1 << 16));
  const InstalledFilter dates = InstallFilter(between);
  // 1999-06-15 lies between the bounds, while 2001-06-15 does not.
  entry.dosTime = uint32_t(((1999 - 1980) << 25) | (6 << 21) | (15 << 16));
  EXPECT_TRUE(IsSelected(entry, all, nullptr, &dates));
  entry.dosTime = uint32_t(((2001 - 1980) << 25) | (6 << 21) | (15 << 16));
  EXPECT_FALSE(IsSelected(entry, all, nullptr, &dates));

  SelectionFilter attributes;
  // kLarger is strict: size 11 passes against sizeA 10, and size 10 fails.
  attributes.tests = SelectionFilter::kAttributes | SelectionFilter::kLarger;
  attributes.wantReadOnly = 1;
  attributes.sizeA = 10;
  const InstalledFilter readOnlyLarge = InstallFilter(attributes);
  entry.attributes = 0x21;
  entry.unpackedSize = 11;
  EXPECT_TRUE(PassesFilter(readOnlyLarge, entry));
  entry.unpackedSize = 10;
  EXPECT_FALSE(PassesFilter(readOnlyLarge, entry));
  // 0x20 lacks the read-only bit 0x01 that 0x21 carried, so the attribute test fails despite the
  // size.
  entry.attributes = 0x20;
  entry.unpackedSize = 11;
  EXPECT_FALSE(PassesFilter(readOnlyLarge, entry));
}

}  // namespace
}  // namespace kvr
