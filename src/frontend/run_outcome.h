// The outcome of a run as the user sees it: the error box for a failed result, the summary of a
// completed dialog run, and the process exit status.
#pragma once

#include <string>

#include "frontend/front_end.h"

namespace kvr {

// The error box's text for state.result (non-zero).
std::string RunErrorText(const FrontEndState& state);
// Shows the error box for state.result and returns its exit status (ExitCodeFor).
int ShowRunError(FrontEnd& fe);
// Shows "<exe>: <n> file(s)/folder(s) extracted/tested." (string 13) under string 50.
void ShowSummary(FrontEnd& fe);

}  // namespace kvr
