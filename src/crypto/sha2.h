// SHA-256 and SHA-512 (FIPS 180): SHA-256 gives the key of file encryption kind 2, and both are
// digests a signature may use. Streaming interfaces, plus the one-shot SHA-256 of the key derivation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/hash_block_buffer.h"

namespace kvr {

inline constexpr size_t kSha256DigestSize = 32;
inline constexpr size_t kSha256BlockSize = 64;
inline constexpr size_t kSha512DigestSize = 64;
inline constexpr size_t kSha512BlockSize = 128;

struct Sha256Context {
  uint32_t state[8];
  HashBlockBuffer<kSha256BlockSize> buffer;
};

struct Sha512Context {
  uint64_t state[8];
  HashBlockBuffer<kSha512BlockSize> buffer;
};

void Sha256Init(Sha256Context& context);
void Sha256Update(Sha256Context& context, const uint8_t* data, size_t length);
// Writes the digest (words most significant byte first) and wipes the context.
void Sha256Final(Sha256Context& context, uint8_t* digest);

// The digest of `data`. Refuses an empty input: returns false and leaves `digest` untouched.
bool Sha256(uint8_t* digest, const uint8_t* data, size_t length);

void Sha512Init(Sha512Context& context);
void Sha512Update(Sha512Context& context, const uint8_t* data, size_t length);
void Sha512Final(Sha512Context& context, uint8_t* digest);

}  // namespace kvr
