// Process exit statuses for engine results, shared by the self-extractor and the kvr tool (the values
// come from util/error_list.h):
// 0 success, 9 cancelled, 5 access denied, 7 out of memory, 6 disk full, 4 broken data,
// 3 not an archive, 8 anything else.
#pragma once

#include "util/error_codes.h"

namespace kvr {

int ExitCodeFor(ErrorCode result);

}  // namespace kvr
