// Dispatch of the streaming hash interface to the hash the caller chose.
#include "crypto/archive_digest.h"

#include "crypto/secure_zero.h"

namespace kvr {

// Initialises only the union member that `kind` selects. Update, Final and Size switch on the same
// `kind_`, so each call reaches that same member.
ArchiveDigest::ArchiveDigest(DigestKind kind) : kind_(kind) {
  switch (kind_) {
    case DigestKind::kSha512:
      Sha512Init(context_.sha512);
      break;
    case DigestKind::kSha256:
      Sha256Init(context_.sha256);
      break;
    case DigestKind::kMd5:
      Md5Init(context_.md5);
      break;
  }
}

// Wipes the whole union, whichever member is live, so hash state is cleared even when Final was
// never called.
ArchiveDigest::~ArchiveDigest() { SecureZero(&context_, sizeof context_); }

void ArchiveDigest::Update(const uint8_t* data, size_t length) {
  switch (kind_) {
    case DigestKind::kSha512:
      return Sha512Update(context_.sha512, data, length);
    case DigestKind::kSha256:
      return Sha256Update(context_.sha256, data, length);
    case DigestKind::kMd5:
      return Md5Update(context_.md5, data, length);
  }
}

void ArchiveDigest::Final(uint8_t* digest) {
  switch (kind_) {
    case DigestKind::kSha512:
      return Sha512Final(context_.sha512, digest);
    case DigestKind::kSha256:
      return Sha256Final(context_.sha256, digest);
    case DigestKind::kMd5:
      return Md5Final(context_.md5, digest);
  }
}

// Final writes this many bytes, so the caller sizes its buffer from it. For example, kSha256 gives
// kSha256DigestSize. kMd5, and any value outside the three cases, falls through to the MD5 size.
size_t ArchiveDigest::Size() const {
  switch (kind_) {
    case DigestKind::kSha512:
      return kSha512DigestSize;
    case DigestKind::kSha256:
      return kSha256DigestSize;
    case DigestKind::kMd5:
      break;
  }
  return kMd5DigestSize;
}

}  // namespace kvr
