// Where the engine meets encryption and signatures: entry keys, entry data, encrypted header blocks,
// and the signature check at the end of a volume. No cipher is available in this build yet, so each
// hook refuses with ERR_UNSUPPORTED and touches no data.
#include "engine/archive_engine.h"

namespace kvr {

bool ArchiveEngine::SetUpEntryKey(const FileEntry& /*entry*/, bool /*forcePrompt*/) {
  SetError(ERR_UNSUPPORTED);
  return false;
}

void ArchiveEngine::DecryptEntryData(uint8_t* /*data*/, size_t /*length*/) { SetError(ERR_UNSUPPORTED); }

bool ArchiveEngine::DecryptHeaderBlock(uint8_t* /*block*/, size_t /*length*/, bool /*retry*/) {
  SetError(ERR_UNSUPPORTED);
  return false;
}

void ArchiveEngine::VerifySignature() { SetError(ERR_UNSUPPORTED); }

}  // namespace kvr
