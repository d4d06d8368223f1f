// The process's standard streams, for texts that have no window to go to, and whether (and how
// wide) a terminal is behind them.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvr {

// Writes the whole text to standard error (resuming partial writes); false on failure.
bool WriteToStderr(std::string_view text);
// Writes the whole text to standard output; false on failure.
bool WriteToStdout(std::string_view text);

enum class StandardStream { Input, Output, Error };

// True when the stream is connected to a terminal.
bool IsTerminal(StandardStream stream);
// The width in columns of the terminal behind the stream; 0 when it is none or cannot tell.
size_t TerminalColumns(StandardStream stream);

}  // namespace kvr
