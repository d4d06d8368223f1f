// `kvr verify`: the signature check on an archive opened like `x` and `t` open it, so the directory
// password is passed or asked for the same way.
#include "kvr/verify_command.h"

#include <iostream>

#include "kvr/display_text.h"
#include "kvr/engine_job.h"
#include "kvr/engine_open.h"
#include "kvr/signature_check.h"

namespace kvr::tool {

int RunVerify(EngineRequest& request) {
  EngineJob job(request, {});
  if (const int status = job.Open(); status != 0) return status;
  const SignatureInfo signature = CheckSignature(job.Engine());
  job.Progress().Clear();
  const ErrorCode code = job.Engine().GetErrorCode();
  if (code != ERR_NONE && !TrustsRootKey())
    std::cerr << "kvr: this kvr was built without a root public key (KVR_ROOT_PUBLIC_KEY): it verifies no signature\n";
  if (code != ERR_NONE) return ReportArchiveResult(request.archive, code);
  if (signature.valid == 0) {
    std::cerr << "kvr: " << Printable(request.archive) << ": not signed\n";
    return kExitNotSigned;
  }
  std::cout << SignedLine(request.archive, signature) << "\n";
  return 0;
}

}  // namespace kvr::tool
