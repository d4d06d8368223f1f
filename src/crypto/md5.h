// MD5 (RFC 1321): the key of file encryption kind 1 and of the encrypted directory, and one of the
// digests a signature may use. Streaming interface plus the one-shot form the key derivation uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/hash_block_buffer.h"

namespace kvr {

inline constexpr size_t kMd5DigestSize = 16;
inline constexpr size_t kMd5BlockSize = 64;
// The one-shot function hashes at most this many input bytes and ignores the rest.
inline constexpr size_t kMd5OneShotMaxInput = 276;

struct Md5Context {
  uint32_t state[4];
  HashBlockBuffer<kMd5BlockSize> buffer;
};

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const uint8_t* data, size_t length);
// Writes the digest and wipes the context.
void Md5Final(Md5Context& context, uint8_t* digest);

// The digest of the first min(length, kMd5OneShotMaxInput) bytes of `data`.
void Md5(const uint8_t* data, size_t length, uint8_t* digest);

}  // namespace kvr
