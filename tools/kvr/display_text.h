// How the tool shows things: stored names with '/' separators, texts from archives with their control
// characters replaced (a hostile name must not drive the terminal), times, sizes and error codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/listing_table.h"
#include "util/dos_time.h"
#include "util/error_codes.h"

namespace kvr::tool {

// TerminalSafe (util/terminal_text.h) for the tool's one-line output: line feeds and tabs become '?'
// as well unless `keepLines` (for comments).
std::string Printable(std::string_view text, bool keepLines = false);
// A path as the user would type it: relative to the current folder when below it, else absolute;
// printable.
std::string ShortPath(const std::string& path);
// A UTF-8 text cut to at most `width` characters (for lines that must fit a terminal).
std::string CutToWidth(std::string_view text, size_t width);
// Shared with the self-extractor's listing.
using kvr::DisplayName;
using kvr::FormatCivil;
using kvr::ErrorSentence;  // a sentence for an engine result, without the code's name
// "sentence (ERR_NAME)".
std::string DescribeError(ErrorCode code);

}  // namespace kvr::tool
