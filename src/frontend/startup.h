// Start-up loading: find the payload inside the running executable, load the language text through a
// temporary file, read the settings record, and report start-up failures with built-in texts (the
// string table is not there yet).
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/frontend_state.h"
#include "frontend/message_output.h"

namespace kvr {

// Start-up results; each is also the process's exit code (see StartupExitStatus).
inline constexpr int kStartupOk = 0;
inline constexpr int kStartupNoMetaData = -1;       // no valid payload header, or no executable to read
inline constexpr int kStartupNoLanguage = -2;       // the language text did not copy or load
inline constexpr int kStartupTempFolder = 5;        // the temporary language file could not be created
inline constexpr int kStartupNoMemory = 7;          // the search buffer could not be allocated

inline constexpr std::string_view kTempLanguageExtension = ".~cx";

// Reads the payload of the executable at state.ownPath into state.settings and state.strings (settings
// cleared first). Returns kStartupOk, or a failure result after showing its message on `messages`. The
// temporary language file is owner-only while it exists and is removed on every path.
int LoadPayload(FrontEndState& state, MessageOutput& messages);

// Shows the built-in message of a start-up failure under the caption "Error" and returns `result`
// unchanged. Results without a message (0 and unknown values) show nothing.
int ShowStartupError(int result, MessageOutput& messages);

// The built-in text of a start-up failure (German, a blank line, English; UTF-8), or empty.
std::string_view StartupErrorText(int result);

// The process exit status for a start-up result. POSIX statuses are 8 bits, so the negative results
// appear as their low byte: -1 exits with 255 and -2 with 254; 0, 5 and 7 stay as they are.
int StartupExitStatus(int result);

}  // namespace kvr
