// A small state machine over the parameter text.
#include "frontend/argument_split.h"

namespace kvr {

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == 0 && (c == ' ' || c == '\t')) {
      // A blank ends an argument only if one was started, so a run of blanks never yields empty
      // arguments.
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
      continue;
    }
    // Setting this before any quote is handled is what makes "" an empty argument.
    inArgument = true;
    // This test comes first, so \" gives a literal quote even inside double quotes and does not
    // close them.
    if (c == '\\' && quote != '\'' && i + 1 < text.size() && text[i + 1] == '"') {
      current += '"';
      ++i;
    } else if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (c == quote) {
      quote = 0;
    } else {
      current += c;
    }
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace kvr
