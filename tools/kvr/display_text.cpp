// Display helpers: printable names and times, and the tool's sentences for engine results (from the
// error list).
#include "kvr/display_text.h"

#include "util/terminal_text.h"

namespace kvr::tool {

std::string Printable(std::string_view text, bool keepLines) {
  return TerminalSafe(text, keepLines ? LineBreaks::Keep : LineBreaks::Replace);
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
