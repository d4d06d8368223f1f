// Diagnostic names of the error codes, for logs and test output. The front end's user-visible
// messages come from the string table, not from here.
#include "util/error_codes.h"

namespace kvr {

const char* ErrorName(ErrorCode code) {
  switch (code) {
    case ERR_NONE: return "ERR_NONE";
    case ERR_CANCELLED: return "ERR_CANCELLED";
    case ERR_FILE_ACCESS: return "ERR_FILE_ACCESS";
    case ERR_NO_MEMORY: return "ERR_NO_MEMORY";
    case ERR_WRITE: return "ERR_WRITE";
    case ERR_RESERVED_28005: return "ERR_RESERVED_28005";
    case ERR_RUN_FAILED: return "ERR_RUN_FAILED";
    case ERR_BAD_PARAMETER: return "ERR_BAD_PARAMETER";
    case ERR_RESERVED_28009: return "ERR_RESERVED_28009";
    case ERR_UNKNOWN_METHOD: return "ERR_UNKNOWN_METHOD";
    case ERR_TARGET_IS_ARCHIVE: return "ERR_TARGET_IS_ARCHIVE";
    case ERR_BAD_PASSWORD: return "ERR_BAD_PASSWORD";
    case ERR_CRC: return "ERR_CRC";
    case ERR_UNSUPPORTED: return "ERR_UNSUPPORTED";
    case ERR_NOT_IMPLEMENTED: return "ERR_NOT_IMPLEMENTED";
    case ERR_BAD_DATA: return "ERR_BAD_DATA";
    case ERR_RESERVED_28082: return "ERR_RESERVED_28082";
    case ERR_NOT_ARCHIVE: return "ERR_NOT_ARCHIVE";
    case ERR_NO_ENCRYPTION: return "ERR_NO_ENCRYPTION";
    case ERR_SIGNATURE_FORMAT: return "ERR_SIGNATURE_FORMAT";
    case ERR_SIGNATURE_BROKEN: return "ERR_SIGNATURE_BROKEN";
    case ERR_SIGNATURE_BUFFER: return "ERR_SIGNATURE_BUFFER";
    case ERR_SIGNATURE_DECRYPT: return "ERR_SIGNATURE_DECRYPT";
    case ERR_CONTINUED_ENTRY: return "ERR_CONTINUED_ENTRY";
    case ERR_NO_VOLUME_CALLBACK: return "ERR_NO_VOLUME_CALLBACK";
    default: return "unknown";
  }
}

}  // namespace kvr
