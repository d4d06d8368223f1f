// `kvr sfx`: writes a self-extractor, the stub followed by the payload (language text and settings)
// and a KVR archive packed from files and folders or copied from an existing archive.
#pragma once

#include "kvr/requests.h"

namespace kvr::tool {

// The exit status. Throws UsageError for requests that cannot be carried out as given.
int RunSfx(SfxRequest& request);

}  // namespace kvr::tool
