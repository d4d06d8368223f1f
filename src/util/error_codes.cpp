// Diagnostic names of the error codes, for logs and test output. The front end's user-visible
// messages come from the string table, not from here.
#include "util/error_codes.h"

namespace kvr {

const char* ErrorName(ErrorCode code) {
  switch (code) {
#define KVR_ERROR_NAME(name, value, exitStatus, frontEndText, sentence) \
  case name: return #name;
    KVR_ERROR_LIST(KVR_ERROR_NAME)
#undef KVR_ERROR_NAME
    default: return "unknown";
  }
}

}  // namespace kvr
