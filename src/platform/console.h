// The process's standard streams, for texts that have no window to go to.
#pragma once

#include <string_view>

namespace kvr {

// Writes the whole text to standard error (resuming partial writes); false on failure.
bool WriteToStderr(std::string_view text);
// Writes the whole text to standard output; false on failure.
bool WriteToStdout(std::string_view text);

}  // namespace kvr
