// `kvr a`: writes a new archive (or volume set) from files and folders on disk.
#pragma once

#include "kvr/requests.h"

namespace kvr::tool {

// The exit status. Throws UsageError for requests that cannot be carried out as given.
int RunAdd(AddRequest& request);

}  // namespace kvr::tool
