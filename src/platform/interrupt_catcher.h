// Ctrl-C (SIGINT), SIGTERM and SIGHUP caught as a request to stop instead of ending the process, so that the
// run can cancel cleanly (partial output removed). Used by the self-extractor's terminal interface and
// by the kvr tool.
#pragma once

namespace kvr {

// What a second request does while the first may still be being handled: caught like the first, or
// ending the process at once (by the signal's default action, after the pending temporary output
// file is removed).
enum class RepeatedInterrupt { Caught, EndsProcess };

// While one exists, SIGINT, SIGTERM and SIGHUP only set a flag and make a waiting read return (no automatic
// restart); the previous handling comes back when it is destroyed. One at a time.
class InterruptCatcher {
 public:
  explicit InterruptCatcher(RepeatedInterrupt repeated = RepeatedInterrupt::Caught);
  ~InterruptCatcher();
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  // True while a request is pending (it stays pending until taken).
  static bool Interrupted();
  // True once for every request since the last call; the request is no longer pending afterwards.
  static bool TakeInterrupt();
  // Waits until descriptor `fd` has input (true) or a request is pending (false). The caught signals
  // are held back between the check and the wait, so a request that arrives just before the wait
  // still ends it instead of being noticed only after the next key.
  static bool WaitForInput(int fd);
};

}  // namespace kvr
