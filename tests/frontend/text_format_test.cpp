// The language-string formatter: normal inserts, and hostile format strings that must come out
// literally without ever reaching a C library formatter.
#include "frontend/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace kvr {
namespace {

// Each case pairs a format with arguments mixing texts, signed and unsigned integers, and the
// exact expected output.
struct Case {
  const char* name;
  const char* format;
  std::vector<FormatArg> args;
  const char* want;
};

// Sequential inserts take arguments in order, and a non-negative signed value is accepted by %u;
// %N and %N!s!/!u!/!d! pick argument N by number with at most two digits, so "%123" reads %12,
// which has no argument and stays literal, followed by the digit 3.
TEST(TextFormatTest, Inserts) {
  const Case cases[] = {
      {"summary", "%s: %lu file(s)/folder(s) extracted/tested.", {"setup", 3u},
       "setup: 3 file(s)/folder(s) extracted/tested."},
      {"percent", "Extracting %s, %lu%%", {"a.txt", 42u}, "Extracting a.txt, 42%"},
      {"error code as signed", "Error (%u) in %s.", {28002, "x.exe"}, "Error (28002) in x.exe."},
      {"ld negative", "%ld", {int64_t(-5)}, "-5"},
      {"unsigned 64-bit max", "%lu", {std::numeric_limits<uint64_t>::max()}, "18446744073709551615"},
      {"numbered", "%3!d! Bytes\nlast modified %1, %2", {"1.2.2024", "10:00", -7},
       "-7 Bytes\nlast modified 1.2.2024, 10:00"},
      {"numbered twice, reordered", "%2%1%2", {"a", "b"}, "bab"},
      {"numbered !s! and !u!", "%1!s!/%2!u!", {"t", 9u}, "t/9"},
      {"two-digit number", "%10", {0, 0, 0, 0, 0, 0, 0, 0, 0, "ten"}, "ten"},
      {"third digit is text", "%123", {"x"}, "%123"},
      {"empty text", "[%s]", {""}, "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatText(c.format, c.args), c.want) << c.name;
  }
}

// Anything that is not a supported insert, or whose argument is missing or of the wrong kind, is
// copied verbatim; a rejected sequential insert still uses up its argument, so in "%u %s" the %s
// takes "y", and a "!" without its closing mark ends the insert, so "%1!d" gives "a!d".
TEST(TextFormatTest, HostileFormatsStayLiteral) {
  const Case cases[] = {
      {"%n", "a%nb", {"x"}, "a%nb"},
      {"%x", "%x %s", {"y"}, "%x y"},
      {"star width", "%*d", {5, 5}, "%*d"},
      {"huge width", "%999999s", {"z"}, "%999999s"},
      {"precision", "%.3s", {"abcdef"}, "%.3s"},
      {"lone % at end", "50%", {}, "50%"},
      {"%l at end", "%l", {1u}, "%l"},
      {"%lx", "%lx", {1u}, "%lx"},
      {"%d is not a printf insert here", "%d", {1}, "%d"},
      {"missing argument", "%s and %s", {"one"}, "one and %s"},
      {"text where a number is due", "%u", {"seven"}, "%u"},
      {"number where a text is due", "%s", {7u}, "%s"},
      {"negative for %u", "%u", {-1}, "%u"},
      {"bad insert still consumes its argument", "%u %s", {"x", "y"}, "%u y"},
      {"%1 without argument", "%1", {}, "%1"},
      {"%0", "%0", {"a"}, "%0"},
      {"%3!d! with a text", "%3!d!", {"a", "b", "c"}, "%3!d!"},
      {"%1!x!", "%1!x!", {5}, "%1!x!"},
      {"%1!.9999d!", "%1!.9999d!", {5}, "%1!.9999d!"},
      {"unsigned too large for !d!", "%1!d!", {std::numeric_limits<uint64_t>::max()}, "%1!d!"},
      {"unclosed !", "%1!d", {"a"}, "a!d"},
      {"doubled percent before s", "%%s", {"x"}, "%s"},
      {"percent at end after insert", "%s%", {"v"}, "v%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatText(c.format, c.args), c.want) << c.name;
  }
}

// Inserted argument text is not scanned again, so a "%s", "%n" or "%2" inside it stays as written.
TEST(TextFormatTest, ArgumentTextIsNeverAFormat) {
  EXPECT_EQ(FormatText("%s|%s", {"%s%n%1", "b"}), "%s%n%1|b");
  EXPECT_EQ(FormatText("%1 %2", {"%2", "b"}), "%2 b");
}

}  // namespace
}  // namespace kvr
