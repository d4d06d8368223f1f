// The signature check of `kvr verify` and `kvr t`: the engine's GetArchiveInfo walks the headers
// (selecting nothing) and verifies the signature it meets at the end; and the line that reports it.
#pragma once

#include <string>

#include "engine/archive_engine.h"

namespace kvr::tool {

// The outcome on an open archive; a failure is the engine's error code. valid stays 0 for an archive
// without a signature.
SignatureInfo CheckSignature(ArchiveEngine& engine);
// False when this build names no root public key: then no signature verifies.
bool TrustsRootKey();
// "ARCHIVE: signed by NAME on YYYY-MM-DD HH:MM:SS" (local time).
std::string SignedLine(const std::string& archive, const SignatureInfo& signature);

}  // namespace kvr::tool
