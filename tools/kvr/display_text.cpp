// Display helpers: printable names and times, and the tool's sentences for engine results (from the
// error list).
#include "kvr/display_text.h"

#include "util/terminal_text.h"

namespace kvr::tool {

std::string Printable(std::string_view text, bool keepLines) {
  return TerminalSafe(text, keepLines ? LineBreaks::Keep : LineBreaks::Replace);
}

std::string DescribeError(ErrorCode code) { return std::string(ErrorSentence(code)) + " (" + ErrorName(code) + ")"; }

}  // namespace kvr::tool
