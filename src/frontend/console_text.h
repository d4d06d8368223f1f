// Texts of the string table prepared for a character display: line ends as single line feeds, and
// the "&" that marks a mnemonic in a button text removed.
#pragma once

#include <string>
#include <string_view>

namespace kvr {

// CR LF and lone CR become LF; a literal backslash-r (the console strings' escape, which the string
// loader leaves alone) is dropped, since the line feed beside it already ends the line.
std::string ConsoleText(std::string_view text);
// A text written for a window, worded for the keyboard: "Click on" and "Click" become "Press" (so
// "Click on 'Extract'" reads "Press 'Extract'"), in either case. Other words stay as they are.
std::string KeyboardWords(std::string_view text);
// "&Extract" becomes "Extract"; "&&" stays a single "&".
std::string WithoutMnemonic(std::string_view text);

}  // namespace kvr
