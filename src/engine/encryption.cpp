// Where the engine meets encryption and signatures: entry keys, entry data, encrypted header blocks,
// and the signature check at the end of a volume. No cipher is available in this build yet, so each
// hook refuses with ERR_UNSUPPORTED and touches no data.
#include "engine/encryption.h"

namespace kvr {

bool UnavailableCipher::SetUpEntryKey(const FileEntry& /*entry*/, bool /*forcePrompt*/) {
  return errors_.Fail(ERR_UNSUPPORTED);
}

void UnavailableCipher::DecryptEntryData(uint8_t* /*data*/, size_t /*length*/) { errors_.Fail(ERR_UNSUPPORTED); }

bool UnavailableCipher::DecryptHeaderBlock(uint8_t* /*block*/, size_t /*length*/, bool /*retry*/) {
  return errors_.Fail(ERR_UNSUPPORTED);
}

void VerifySignature(ErrorSink errors) { errors.Fail(ERR_UNSUPPORTED); }

}  // namespace kvr
