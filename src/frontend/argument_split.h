// Splits the run-after program's parameter text into arguments the way a user would read it, without
// a shell: nothing in the text is expanded or executed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvr {

// Blanks (space, tab) separate arguments. Double or single quotes group text with blanks and are
// removed; quoted and unquoted pieces next to each other form one argument, and "" is an empty argument.
// A backslash before a double quote (outside single quotes) gives a literal quote; every other
// backslash is kept, so Windows-style paths pass unchanged. An unclosed quote runs to the end.
std::vector<std::string> SplitArguments(std::string_view text);

}  // namespace kvr
