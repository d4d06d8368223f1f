// Wildcard matching: the documented examples, and agreement with a direct transcription of the
// recursive rules over every short name and pattern from a small alphabet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/path.h"

namespace kvr {
namespace {

// The rules as written, recursing at every "*"; exponential on some patterns, so only for short texts.
bool ReferenceMatch(std::string_view name, std::string_view pattern) {
  // "*" and "*.*" match anything, even a name with no dot, so "README" matches "*.*". When either
  // is all that is left of the pattern the recursion stops there, which is why "ABC" matches
  // "A*.*".
  if (pattern == "*.*" || pattern == "*") return true;
  if (pattern.empty()) return name.empty();
  if (pattern[0] != '*') {
    if (name.empty() || (pattern[0] != '?' && pattern[0] != name[0])) return false;
    return ReferenceMatch(name.substr(1), pattern.substr(1));
  }
  // A star always pairs with the next character d: d is matched literally even when it is "*", and
  // stands for any character when it is "?". The star swallows text up to and including one
  // occurrence of d, and the rest of the pattern must match what follows, so "" fails "*?" and
  // "ABA" fails "*B".
  const char d = pattern[1];
  for (size_t i = 0; i < name.size(); ++i) {
    if ((name[i] == d || d == '?') && ReferenceMatch(name.substr(i + 1), pattern.substr(2))) return true;
  }
  return false;
}

// Returns every string over the alphabet of length 0 to maxLength, shortest first. begin and end
// bracket the previous length's strings, and each of those is extended by every character. Four
// characters up to length 5 give 1365 texts; up to length 4 they give 341.
std::vector<std::string> AllTexts(std::string_view alphabet, size_t maxLength) {
  std::vector<std::string> texts{""};
  for (size_t begin = 0, length = 1; length <= maxLength; ++length) {
    const size_t end = texts.size();
    for (size_t i = begin; i < end; ++i) {
      for (char c : alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  return texts;
}

TEST(WildcardTest, MatchesTheDocumentedCases) {
  struct Row {
    std::string_view name;
    std::string_view pattern;
    bool want;
  };
  const Row rows[] = {
      {"README", "*.*", true}, {"", "*.*", true},        {"A.TXT", "*.TXT", true}, {"A.TXT", "A?TXT", true},
      {"AB", "A", false},      {"A", "AB", false},       {"", "*", true},          {"", "", true},
      {"A", "", false},        {"ABC", "**", false},     {"AB*", "**", true},      {"ABC", "A*.*", true},
      {"BBC", "A*.*", false},  {"", "*?", false},        {"X", "*?", true},        {"A.B.C", "*.C", true},
      {"A.B.C", "*.B", false}, {"AXB", "A?B", true},     {"AB", "A?B", false},     {"ABAB", "*AB", true},
      {"ABA", "*B", false},    {"X.TXT", "*.*.*", true}, {"XTXT", "*.*.*", false}, {"A", "A*", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MatchWildcard(row.name, row.pattern), row.want)
        << "\"" << row.name << "\" vs \"" << row.pattern << "\"";
  }
}

TEST(WildcardTest, AgreesWithTheRecursiveRules) {
  // The names contain "*" and "." themselves, so literal matching after a star is covered too; all
  // pairs make about 465,000 checks.
  const std::vector<std::string> names = AllTexts("AB.*", 5);
  const std::vector<std::string> patterns = AllTexts("A.*?", 4);
  for (const std::string& pattern : patterns) {
    for (const std::string& name : names) {
      ASSERT_EQ(MatchWildcard(name, pattern), ReferenceMatch(name, pattern))
          << "\"" << name << "\" vs \"" << pattern << "\"";
    }
  }
}

TEST(WildcardTest, ManyStarsAgainstALongNameStillAnswer) {
  // Trying every split of the name would take astronomically long here.
  const std::string name(4000, 'A');
  // Forty "*A" pairs come before the last piece: "*B" cannot match a name with no B, and the third
  // pattern ends in "*.*", which takes whatever remains.
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*A";
  EXPECT_FALSE(MatchWildcard(name, pattern + "*B"));
  EXPECT_TRUE(MatchWildcard(name + "B", pattern + "*B"));
  EXPECT_TRUE(MatchWildcard(name, pattern + "*.*"));
}

}  // namespace
}  // namespace kvr
