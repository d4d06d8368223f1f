// `kvr x` and `kvr t`: one engine job each, driven through the callbacks of job_callbacks.h.
#pragma once

#include "kvr/requests.h"

namespace kvr::tool {

// The exit status: ExitCodeFor of the engine's result, or of the first failed entry when the run went
// on past failures. Wipes the request's passwords. Throws UsageError for requests that cannot be
// carried out as given.
int RunEngineJob(EngineRequest& request);

}  // namespace kvr::tool
