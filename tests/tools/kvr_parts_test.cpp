// The kvr tool's small parsers and text helpers, checked directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kvr/command_line.h"
#include "kvr/display_text.h"
#include "kvr/source_list.h"

namespace kvr::tool {
namespace {

// Sizes are bytes, with k, M and g as powers of 1024; 0 and anything past 64 bits are rejected:
// 17179869184g is 2^34 * 2^30 = 2^64, one more than UINT64_MAX.
TEST(ParseVolumeSizeTest, SuffixesAndRejections) {
  const struct {
    const char* text;
    std::optional<uint64_t> want;
  } rows[] = {
      {"1", 1},
      {"2k", 2048},
      {"3M", 3u << 20},
      {"1g", uint64_t(1) << 30},
      {"18446744073709551615", UINT64_MAX},
      {"0", std::nullopt},
      {"0k", std::nullopt},
      {"", std::nullopt},
      {"k", std::nullopt},
      {"12x", std::nullopt},
      {"-5", std::nullopt},
      {"1.5m", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"17179869184g", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseVolumeSize(row.text), row.want) << row.text;
}

// The top-level name is the last real component, with '/', '.' and '..' parts dropped; a path
// ending in '.' or '..', or just "/", gives an empty name.
TEST(TopLevelNameTest, NeverAbsoluteNorDotted) {
  const struct {
    const char* path;
    const char* want;
  } rows[] = {
      {"dir", "dir"},   {"dir/", "dir"},        {"/abs/dir", "dir"}, {"a/./b", "b"}, {"../x", "x"},
      {"file.txt", "file.txt"}, {".", ""}, {"./", ""}, {"..", ""}, {"a/..", ""}, {"/", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(TopLevelName(row.path), row.want) << row.path;
}

TEST(DisplayTextTest, ControlCharactersAreReplaced) {
  const struct {
    std::string stored;
    std::string want;
  } rows[] = {
      {"dir\\file.txt", "dir/file.txt"},
      {"evil\x1b[2J.txt", "evil?[2J.txt"},
      {std::string("nul\0x", 5), "nul?x"},
      {"c1\xC2\x9B" "31m", "c1?31m"},
      {"del\x7F", "del?"},
      {"\xC3\xBC\xE6\x97\xA5", "\xC3\xBC\xE6\x97\xA5"},  // ordinary UTF-8 stays
  };
  // A backslash becomes '/', and C0 controls, DEL and the two-byte C1 control U+009B each become
  // one '?', while valid multi-byte UTF-8 is kept as it is.
  for (const auto& row : rows) EXPECT_EQ(DisplayName(row.stored), row.want) << row.want;
  // With true, the line feed is kept while the bell is still replaced.
  EXPECT_EQ(Printable("two\nlines\x07", true), "two\nlines?");
}

}  // namespace
}  // namespace kvr::tool
