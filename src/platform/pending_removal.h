// The one temporary file that must not outlive the process: while a new output file is being written
// under a temporary name, a stop signal (SIGINT, SIGTERM, SIGHUP) that ends the process removes it
// first. The name sits in a fixed buffer, so the removal is safe inside a signal handler.
#pragma once

#include <cstddef>

#include "platform/file.h"

namespace kvr {

// Longest temporary name that can be armed (terminator included).
inline constexpr size_t kPendingNameSize = 32;

// Arms removal of `name` inside the open folder `folder`; a name that does not fit is not armed.
void ArmRemoval(FileHandle folder, const char* name);
void DisarmRemoval();
// Removes the armed file, if any, and disarms. Async-signal-safe.
void RemovePendingFile();
// Makes stop signals that would end the process at once remove the armed file before it ends. Signals
// the process ignores, or handles itself, are left alone. Cheap after the first call.
void GuardStopSignals();
// GuardStopSignals again after the handling of stop signals has changed.
void ReguardStopSignals();
// Ends the process by `signal` with its default action, after removing the armed file.
// Async-signal-safe.
[[noreturn]] void EndBySignal(int signal);

}  // namespace kvr
