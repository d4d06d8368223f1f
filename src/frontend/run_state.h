// The run state derived from the settings once the payload has loaded: flags cleared, the signature
// check and info box at start decided, the run-after program split from its parameters, and the target
// folder resolved.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/frontend_state.h"

namespace kvr {

// Executables up to this size check the signature as soon as the main dialog opens.
inline constexpr int64_t kSignatureCheckAtStartLimit = 16 * 1024 * 1024;

// `executableSize` is the size of state.ownPath (-1 when unknown, which counts as too large).
void DeriveRunState(FrontEndState& state, int64_t executableSize);

// At the first "|" of `text`: everything after it becomes `parameters`, and the text ends in front
// of it unless the "|" is its first character. Without a "|" nothing changes.
void SplitParameters(std::string& text, std::string& parameters);

}  // namespace kvr
