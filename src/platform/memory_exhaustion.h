// What a program built without exceptions does when an allocation fails: remove the output file being
// written under a temporary name, write one line to the standard error stream and end with the
// out-of-memory exit status, instead of aborting.
#pragma once

namespace kvr {

// From now on a failed operator new writes "<program>: out of memory" and exits with `exitStatus`.
void ExitWhenMemoryRunsOut(const char* program, int exitStatus);

}  // namespace kvr
