// `kvr verify`: checks an archive's signature through the engine and prints who signed it and when.
#pragma once

#include "kvr/requests.h"

namespace kvr::tool {

// Exit status 0 for a valid signature, kExitNotSigned for an archive without one, else the engine's
// result (ExitCodeFor). Wipes the request's passwords.
inline constexpr int kExitNotSigned = 1;
int RunVerify(EngineRequest& request);

}  // namespace kvr::tool
