// The check of an archive's signature block: a certificate opened with the root key names the signer
// and their key, and the signer's key opens a record with the digest of every byte before the block
// (a self-extractor's program included) and the signing time.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/archive_digest.h"
#include "engine/archive_cipher.h"
#include "engine/callbacks.h"
#include "engine/error_sink.h"
#include "engine/records.h"
#include "format/block_format.h"
#include "platform/file.h"

namespace kvr {

class SignatureVerifier {
 public:
  SignatureVerifier(ErrorSink errors, const ArchiveCipher& cipher, EngineCallbacks* const& client)
      : errors_(errors), cipher_(cipher), client_(client) {}

  // Checks the block at `position` of the archive file at `path`. True with `info` filled when the
  // signature holds; false with the reason stored (ERR_SIGNATURE_*, or a file, memory or cancel code).
  bool Verify(const std::string& path, int64_t position, bool headersEncrypted, SignatureInfo& info);
  // Forgets the hash kind of the last check.
  void Reset() { lastKind_ = DigestKind::kMd5; }

 private:
  using Block = uint8_t[kSignatureBlockSize];

  bool ReadBlock(FileHandle file, bool headersEncrypted, Block& block);
  bool HashPrefix(FileHandle file, int64_t length, ArchiveDigest& digest);
  bool CheckChain(const Block& block, const uint8_t* digest, size_t digestSize, SignatureInfo& info);

  ErrorSink errors_;
  const ArchiveCipher& cipher_;
  EngineCallbacks* const& client_;
  DigestKind lastKind_ = DigestKind::kMd5;
};

}  // namespace kvr
