// The new-handler of the self-extractor: allocation failures end the process cleanly.
#include "platform/memory_exhaustion.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "platform/pending_removal.h"

namespace kvr {
namespace {

const char* gProgram = "";
int gExitStatus = 1;

void WritePart(const char* text) {
  // Best effort only: the process is about to end and there is nothing else to report to.
  if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) return;
}

[[noreturn]] void OnMemoryExhausted() {
  RemovePendingFile();  // a half-written output file must not outlive the process
  WritePart(gProgram);
  WritePart(": out of memory\n");
  ::_exit(gExitStatus);
}

}  // namespace

void ExitWhenMemoryRunsOut(const char* program, int exitStatus) {
  gProgram = program;
  gExitStatus = exitStatus;
  std::set_new_handler(OnMemoryExhausted);
}

}  // namespace kvr
