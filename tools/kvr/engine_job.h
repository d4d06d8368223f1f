// `kvr x` and `kvr t`: one engine job each, driven through the callbacks of job_callbacks.h.
#pragma once

#include "engine/archive_engine.h"
#include "kvr/requests.h"

namespace kvr::tool {

// Throws UsageError for passwords too long for the engine or an unusable output folder. Reads the
// password file when one is named.
void CheckEngineRequest(EngineRequest& request);
// Hands the passwords to the engine (before OpenArchive, so an encrypted directory can be read) and
// wipes every copy the tool holds.
void PassPasswords(ArchiveEngine& engine, EngineRequest& request);

// The exit status: ExitCodeFor of the engine's result, or of the first failed entry when the run went
// on past failures. Wipes the request's passwords. Throws UsageError for requests that cannot be
// carried out as given.
int RunEngineJob(EngineRequest& request);

}  // namespace kvr::tool
