// The mapping from engine results to exit statuses, expanded from the error list.
#include "util/exit_code.h"

namespace kvr {

int ExitCodeFor(ErrorCode result) {
  switch (result) {
#define KVR_ERROR_EXIT(name, value, exitStatus, frontEndText, sentence) \
  case name: return exitStatus;
    KVR_ERROR_LIST(KVR_ERROR_EXIT)
#undef KVR_ERROR_EXIT
    default: return kExitOther;
  }
}

}  // namespace kvr
