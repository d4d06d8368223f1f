// Display helpers: printable names and times, and the tool's sentences for engine results (from the
// error list).
#include "kvr/display_text.h"

#include <cstdio>

#include "util/terminal_text.h"

namespace kvr::tool {

std::string Printable(std::string_view text, bool keepLines) {
  return TerminalSafe(text, keepLines ? LineBreaks::Keep : LineBreaks::Replace);
}

std::string DisplayName(std::string_view storedName) {
  std::string name(storedName);
  for (char& c : name)
    if (c == '\\') c = '/';
  return Printable(name);
}

std::string FormatCivil(const CivilTime& time, char separator) {
  if (time.year < 0 || time.year > 9999) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", time.year, time.month, time.day, separator,
                time.hour, time.minute, time.second);
  return text;
}

std::string ErrorSentence(ErrorCode code) {
  switch (code) {
#define KVR_ERROR_SENTENCE(name, value, exitStatus, frontEndText, sentence) \
  case name: return sentence;
    KVR_ERROR_LIST(KVR_ERROR_SENTENCE)
#undef KVR_ERROR_SENTENCE
    default: return kSentenceOther;
  }
}

std::string DescribeError(ErrorCode code) { return ErrorSentence(code) + " (" + ErrorName(code) + ")"; }

}  // namespace kvr::tool
