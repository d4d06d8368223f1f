// Certificate pieces and the archive digest on libcrypto; the file is read through the platform layer.
#include "archiver/archive_signing.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "format/little_endian.h"

namespace kvr {

namespace {

constexpr size_t kHashChunk = 64 * 1024;

// Frees the context on every return path of HashFile.
struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Any hash value outside the three listed also falls through to SHA-512.
const EVP_MD* DigestFor(SignatureHash hash) {
  switch (hash) {
    case SignatureHash::Sha256: return EVP_sha256();
    case SignatureHash::Md5: return EVP_md5();
    case SignatureHash::Sha512: break;
  }
  return EVP_sha512();
}

// The digest of the first `length` bytes of `file` into `out` (at most kDigestFieldBytes).
ErrorCode HashFile(FileHandle file, uint64_t length, SignatureHash hash, uint8_t* out) {
  const std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  // A failed context allocation or digest setup is reported as ERR_NO_MEMORY.
  if (!context || EVP_DigestInit_ex(context.get(), DigestFor(hash), nullptr) != 1) return ERR_NO_MEMORY;
  if (SeekFile(file, 0, SeekOrigin::Start) != 0) return ERR_FILE_ACCESS;
  std::vector<uint8_t> buffer(kHashChunk);
  for (uint64_t left = length; left > 0;) {
    const size_t chunk = size_t(std::min<uint64_t>(left, buffer.size()));
    // A short read gives ERR_FILE_ACCESS. A length of 0 skips the loop and yields the digest of
    // empty input.
    if (ReadBytes(buffer.data(), chunk, file) != int64_t(chunk)) return ERR_FILE_ACCESS;
    EVP_DigestUpdate(context.get(), buffer.data(), chunk);
    left -= chunk;
  }
  unsigned int size = 0;
  return EVP_DigestFinal_ex(context.get(), out, &size) == 1 ? ERR_NONE : ERR_BAD_PARAMETER;
}

}  // namespace

ErrorCode BuildCertificate(const SigningKey& root, const PublicKeyRecord& signer, std::string_view name,
                           Certificate& out) {
  // The name must end at its own NUL in the certificate, so an embedded NUL is refused. The length
  // limit keeps each piece within kMaxRsaPieceBytes: the largest piece is at most the total
  // divided by the piece count, rounded up.
  if (name.empty() || name.size() > kMaxSignerNameBytes || name.find('\0') != std::string_view::npos)
    return ERR_BAD_PARAMETER;
  std::vector<uint8_t> text(signer.begin(), signer.end());
  text.insert(text.end(), name.begin(), name.end());
  text.push_back(0);
  // Three pieces of nearly equal size, so that none is empty.
  const size_t base = text.size() / kCertificatePieces;
  const size_t longer = text.size() % kCertificatePieces;
  size_t at = 0;
  for (size_t piece = 0; piece < kCertificatePieces; ++piece) {
    // Example: 100 bytes over three pieces gives base 33 and longer 1, so sizes 34, 33, 33.
    const size_t size = base + (piece < longer ? 1 : 0);
    RsaBlock block;
    const ErrorCode error = root.SignPiece(std::span<const uint8_t>(text).subspan(at, size), block);
    if (error != ERR_NONE) return error;
    // Each piece's block sits at piece × kRsaBlockBytes in the certificate.
    std::copy(block.begin(), block.end(), out.begin() + ptrdiff_t(piece * kRsaBlockBytes));
    at += size;
  }
  return ERR_NONE;
}

ErrorCode RsaArchiveSigner::Sign(FileHandle file, uint64_t signedLength, SignatureContent& out) {
  // Zero-filled, so a digest shorter than the 64-byte field (SHA-256 or MD5) leaves the rest of
  // the field zero.
  std::array<uint8_t, kSignedRecordBytes> record{};
  ErrorCode error = HashFile(file, signedLength, hash_, record.data());
  if (error != ERR_NONE) return error;
  // The MS-DOS time follows the digest field little-endian, filling bytes 64 to 67.
  StoreLe32(&record[kDigestFieldBytes], dosTime_);
  RsaBlock signature;
  error = key_.SignPiece(record, signature);
  if (error != ERR_NONE) return error;
  // Stores the enum's numeric value as the signature block's hash kind.
  out.hashKind = uint16_t(hash_);
  out.certificate = certificate_;
  std::copy(signature.begin(), signature.end(), out.signature.begin());
  return ERR_NONE;
}

}  // namespace kvr
