// One streaming hash chosen at run time: the digest a signature covers may be SHA-512, SHA-256 or
// MD5, and the signature check feeds the archive file through whichever the signature names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/md5.h"
#include "crypto/sha2.h"

namespace kvr {

// The hash kinds as signature blocks number them.
enum class DigestKind : uint16_t { kSha512 = 0, kSha256 = 1, kMd5 = 2 };

inline constexpr size_t kMaxDigestSize = kSha512DigestSize;

class ArchiveDigest {
 public:
  explicit ArchiveDigest(DigestKind kind);
  ~ArchiveDigest();
  ArchiveDigest(const ArchiveDigest&) = delete;
  ArchiveDigest& operator=(const ArchiveDigest&) = delete;

  void Update(const uint8_t* data, size_t length);
  // Writes Size() bytes of digest.
  void Final(uint8_t* digest);
  size_t Size() const;

 private:
  DigestKind kind_;
  union {
    Md5Context md5;
    Sha256Context sha256;
    Sha512Context sha512;
  } context_;
};

}  // namespace kvr
