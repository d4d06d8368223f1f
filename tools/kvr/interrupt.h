// Ctrl-C as a request to cancel: the first interrupt only sets a flag that the engine's callbacks
// turn into a clean cancel (partial output removed); a second one ends the process at once.
#pragma once

namespace kvr::tool {

void InstallInterruptHandler();
bool Interrupted();

}  // namespace kvr::tool
