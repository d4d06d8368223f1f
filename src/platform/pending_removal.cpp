// The armed name is written before the armed flag is set and cleared after it is reset, so a handler
// that runs in between sees either nothing or a whole name.
#include "platform/pending_removal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace kvr {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t gArmed = 0;
volatile std::sig_atomic_t gGuarded = 0;
FileHandle gFolder = kInvalidFile;
char gName[kPendingNameSize];

void OnStopSignal(int signal) { EndBySignal(signal); }

}  // namespace

void ArmRemoval(FileHandle folder, const char* name) {
  gArmed = 0;
  size_t length = 0;
  while (name[length] != '\0') {
    if (++length >= kPendingNameSize) return;
  }
  for (size_t i = 0; i <= length; ++i) gName[i] = name[i];
  gFolder = folder;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gArmed = 1;
}

void DisarmRemoval() { gArmed = 0; }

void RemovePendingFile() {
  if (!gArmed) return;
  gArmed = 0;
  ::unlinkat(gFolder, gName, 0);
}

void GuardStopSignals() {
  if (gGuarded) return;
  gGuarded = 1;
  for (int signal : kStopSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction guard {};
    guard.sa_handler = OnStopSignal;
    sigemptyset(&guard.sa_mask);
    ::sigaction(signal, &guard, nullptr);
  }
}

void ReguardStopSignals() {
  gGuarded = 0;
  GuardStopSignals();
}

void EndBySignal(int signal) {
  RemovePendingFile();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // only when the default action does not end the process
}

}  // namespace kvr
