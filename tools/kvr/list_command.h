// `kvr l`: lists an archive's entries as a table or as JSON.
#pragma once

#include "kvr/requests.h"

namespace kvr::tool {

int RunList(const ListRequest& request);

}  // namespace kvr::tool
