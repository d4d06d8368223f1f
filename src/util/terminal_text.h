// Texts from archives and payloads made safe for a terminal: a hostile name must not be able to drive
// it (move the cursor, retitle the window, rewrite a line). Shared by the self-extractor and kvr.
#pragma once

#include <string>
#include <string_view>

namespace kvr {

enum class LineBreaks { Keep, Replace };

// Control characters (C0, DEL, and C1 as UTF-8) become "?"; line feeds and tabs stay with
// LineBreaks::Keep and become "?" as well with LineBreaks::Replace (for texts shown on one line).
std::string TerminalSafe(std::string_view text, LineBreaks lineBreaks = LineBreaks::Keep);

}  // namespace kvr
