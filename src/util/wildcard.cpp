// Name matching for entry selection: locale-free upper-casing and the "*" / "?" wildcard matcher.
// The matcher walks name and pattern once with a single resume point instead of recursing into every
// "*", which gives the same answers in O(name x pattern) steps even for patterns like "*A*A*A*B".
#include "util/path.h"

namespace kvr {
namespace {

constexpr unsigned char kUtf8LatinLead = 0xC3;  // lead byte of U+00C0..U+00FF
constexpr unsigned char kLatinSmallFirst = 0xA0;  // trail byte of U+00E0
constexpr unsigned char kLatinSmallLast = 0xBE;   // trail byte of U+00FE
constexpr unsigned char kDivisionSign = 0xB7;     // trail byte of U+00F7, which has no capital
constexpr unsigned char kCaseOffset = 0x20;

bool MatchesOne(char patternChar, std::string_view name, size_t i) {
  return i < name.size() && (patternChar == '?' || patternChar == name[i]);
}

}  // namespace

void UpperCase(std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'a' && c <= 'z') {
      text[i] = char(c - kCaseOffset);
    } else if (c == kUtf8LatinLead && i + 1 < text.size()) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (trail >= kLatinSmallFirst && trail <= kLatinSmallLast && trail != kDivisionSign) {
        text[i + 1] = char(trail - kCaseOffset);
        ++i;
      }
    }
  }
}

// The rules, applied at each step of the pattern: a rest of exactly "*.*" or "*" accepts any rest of
// the name; an empty rest accepts only the end of the name; "?" or a plain character consumes one
// name character; "*" followed by a character d consumes any run and then one character matching d,
// where d is literal even when it is "*" (so "**" needs a "*" in the name) and "?" still needs a
// character. Since everything but the "*" runs consumes exactly one character, only the most recent
// "*" ever needs to stretch: earlier ones cannot do anything it could not.
bool MatchWildcard(std::string_view name, std::string_view pattern) {
  constexpr size_t kNone = std::string_view::npos;
  size_t i = 0;            // next name character
  size_t j = 0;            // next pattern step
  size_t starChar = kNone;  // pattern index of the d of the latest "*d"
  size_t starEnd = 0;      // name index where that d is tried
  for (;;) {
    const std::string_view rest = pattern.substr(j);
    if (rest == "*.*" || rest == "*") return true;
    size_t want = j;  // pattern character to match against name[i]; kNone at the pattern's end
    if (rest.empty()) {
      if (i == name.size()) return true;
      want = kNone;
    } else if (rest[0] == '*') {
      starChar = want = j + 1;
      starEnd = i;
    }
    while (want == kNone || !MatchesOne(pattern[want], name, i)) {
      if (starChar == kNone || starEnd >= name.size()) return false;
      i = ++starEnd;
      want = starChar;
    }
    i += 1;
    j = want + 1;
  }
}

}  // namespace kvr
