// Certificates and archive signatures. A certificate is the signer's public key record and name (NUL
// terminated) cut into three pieces, each signed under the root key. An archive signature is one block
// signed under the signer's key over a 68-byte record: the digest of every byte in front of the
// signature block (in a 64-byte field) and the signing time in MS-DOS format.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "archiver/signing_key.h"
#include "archiver/writer_hooks.h"

namespace kvr {

// Values of the signature block's hash kind.
enum class SignatureHash : uint16_t { Sha512 = 0, Sha256 = 1, Md5 = 2 };

inline constexpr size_t kCertificatePieces = kCertificateSize / kRsaBlockBytes;
// The longest signer name a certificate holds beside the key record and the name's NUL.
inline constexpr size_t kMaxSignerNameBytes = kCertificatePieces * kMaxRsaPieceBytes - kPublicKeyRecordBytes - 1;
inline constexpr size_t kDigestFieldBytes = 64;
inline constexpr size_t kSignedRecordBytes = kDigestFieldBytes + 4;

using Certificate = std::array<uint8_t, kCertificateSize>;

// ERR_BAD_PARAMETER for an empty name, a name longer than kMaxSignerNameBytes or one holding a NUL.
ErrorCode BuildCertificate(const SigningKey& root, const PublicKeyRecord& signer, std::string_view name,
                           Certificate& out);

// Signs the bytes in front of the signature block with `key`; the certificate is carried as given.
class RsaArchiveSigner final : public ArchiveSigner {
 public:
  RsaArchiveSigner(const SigningKey& key, const Certificate& certificate, SignatureHash hash, uint32_t dosTime)
      : key_(key), certificate_(certificate), hash_(hash), dosTime_(dosTime) {}

  ErrorCode Sign(FileHandle file, uint64_t signedLength, SignatureContent& out) override;

 private:
  const SigningKey& key_;
  Certificate certificate_;
  SignatureHash hash_;
  uint32_t dosTime_;
};

}  // namespace kvr
