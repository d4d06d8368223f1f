// How the tool shows things: stored names with '/' separators, texts from archives with their control
// characters replaced (a hostile name must not drive the terminal), times, sizes and error codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/dos_time.h"
#include "util/error_codes.h"

namespace kvr::tool {

// TerminalSafe (util/terminal_text.h) for the tool's one-line output: line feeds and tabs become '?'
// as well unless `keepLines` (for comments).
std::string Printable(std::string_view text, bool keepLines = false);
// A stored name ('\' separators) as the user writes it ('/' separators), printable.
std::string DisplayName(std::string_view storedName);
// "YYYY-MM-DD HH:MM:SS" (separator ' ') or ISO "YYYY-MM-DDTHH:MM:SS" (separator 'T'); empty when the
// time cannot be expressed.
std::string FormatCivil(const CivilTime& time, char separator);
// A sentence for an engine result, without the code's name.
std::string ErrorSentence(ErrorCode code);
// "sentence (ERR_NAME)".
std::string DescribeError(ErrorCode code);

}  // namespace kvr::tool
