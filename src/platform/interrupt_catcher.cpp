// Signal handling for stop requests: a flag set from the handler, read between steps and by reads
// that the signal made return early. A repeated request that ends the process removes the pending
// temporary output file first.
#include "platform/interrupt_catcher.h"

#include "platform/pending_removal.h"

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace kvr {
namespace {

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = sizeof kCaughtSignals / sizeof kCaughtSignals[0];

// Lock-free atomic rather than volatile sig_atomic_t: packing threads read it too.
std::atomic<int> gInterrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
volatile std::sig_atomic_t gRepeatEnds = 0;
struct sigaction gPreviousActions[kSignalCount];

void NoteInterrupt(int signal) {
  if (gInterrupted && gRepeatEnds) EndBySignal(signal);
  gInterrupted = 1;
}

}  // namespace

InterruptCatcher::InterruptCatcher(RepeatedInterrupt repeated) {
  gInterrupted = 0;
  gRepeatEnds = repeated == RepeatedInterrupt::EndsProcess ? 1 : 0;
  // Whatever was there before comes back afterwards; guarded, it still removes a pending file.
  GuardStopSignals();
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read waiting for the user must return so it can answer cancel.
  action.sa_flags = 0;
  for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kCaughtSignals[i], &action, &gPreviousActions[i]);
}

InterruptCatcher::~InterruptCatcher() {
  for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kCaughtSignals[i], &gPreviousActions[i], nullptr);
  ReguardStopSignals();
}

bool InterruptCatcher::Interrupted() { return gInterrupted != 0; }

bool InterruptCatcher::TakeInterrupt() {
  if (!gInterrupted) return false;
  gInterrupted = 0;
  return true;
}

bool InterruptCatcher::WaitForInput(int fd) {
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  for (int signal : kCaughtSignals) sigaddset(&held, signal);
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  bool ready = false;
  while (!gInterrupted) {
    pollfd wanted{fd, POLLIN, 0};
    // The previous mask is back only while ppoll waits, so a pending request interrupts it.
    const int n = ::ppoll(&wanted, 1, nullptr, &previous);
    if (n > 0 || (n < 0 && errno != EINTR)) {  // ready, or an error the read will report
      ready = true;
      break;
    }
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ready;
}

}  // namespace kvr
