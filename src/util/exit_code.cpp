// The mapping from engine results to exit statuses.
#include "util/exit_code.h"

namespace kvr {

int ExitCodeFor(ErrorCode result) {
  switch (result) {
    case ERR_NONE: return 0;
    case ERR_CANCELLED: return 9;
    case ERR_FILE_ACCESS: case ERR_RESERVED_28005: case ERR_RESERVED_28009: return 5;
    case ERR_NO_MEMORY: return 7;
    case ERR_WRITE: return 6;
    case ERR_UNKNOWN_METHOD: case ERR_CRC: case ERR_BAD_DATA: return 4;
    case ERR_RESERVED_28082: case ERR_NOT_ARCHIVE: return 3;
    default: return 8;
  }
}

}  // namespace kvr
