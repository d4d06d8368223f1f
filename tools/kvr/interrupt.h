// Ctrl-C (or SIGTERM) as a request to cancel: while a command runs, the first one only sets a flag that
// the engine's callbacks turn into a clean cancel (partial output removed); a second one ends the
// process at once. The signal handling itself is the platform's InterruptCatcher.
#pragma once

#include "platform/interrupt_catcher.h"

namespace kvr::tool {

// Catches stop requests for the length of a command.
class InterruptScope {
 public:
  InterruptScope() : catcher_(RepeatedInterrupt::EndsProcess) {}

 private:
  InterruptCatcher catcher_;
};

// True once a stop request came during the current command.
inline bool Interrupted() { return InterruptCatcher::Interrupted(); }

}  // namespace kvr::tool
