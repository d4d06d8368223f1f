// Decryption of the archive directory: every block after the main header is Blowfish in ECB with the
// MD5 of the directory password as its 128-bit key, halves of each 8-byte block read little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/md5.h"

namespace kvr {

// Password buffers hold this many bytes with the NUL; the directory key uses at most this many.
inline constexpr size_t kPasswordBufferSize = 272;

// The MD5 of the first min(length, kPasswordBufferSize) bytes of the password. The caller wipes it.
void DeriveDirectoryKey(const uint8_t* password, size_t length, uint8_t (&key)[kMd5DigestSize]);

// Decrypts ceil(length / 8) blocks of `block` in place (a last partial block only if it lies within
// `capacity`, like DecryptEntryBlocks). The key schedule lives only inside this call and is wiped.
void DecryptHeaderBytes(const uint8_t* password, size_t passwordLength, uint8_t* block, size_t length,
                        size_t capacity);

}  // namespace kvr
