// Keys and decryption for encrypted entries: kind 1 is AES-128 keyed with the MD5 of the password,
// kind 2 AES-256 keyed with its SHA-256; both decrypt the packed data in independent 16-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/aes.h"
#include "util/error_codes.h"

namespace kvr {

enum EntryEncryptionKind : int32_t { kEntryNotEncrypted = 0, kEntryAes128 = 1, kEntryAes256 = 2 };

inline constexpr size_t kEntryMaxKeyLength = kAes256KeySize;

struct EntryKey {
  uint8_t bytes[kEntryMaxKeyLength];
  size_t length;
};

// The key of an entry of kind 1 or 2 from the password's bytes (no terminating NUL). An empty password
// gives the MD5 of nothing for kind 1 and 32 zero bytes for kind 2. False for any other kind. The
// caller wipes the key.
bool DeriveEntryKey(int32_t kind, const uint8_t* password, size_t length, EntryKey& key);

// Zeroes `schedule`, then builds the decryption schedule of kind 1 or 2 from the password, wiping
// the key on the way. ERR_UNSUPPORTED for other kinds, ERR_BAD_PARAMETER if the schedule fails.
ErrorCode SetUpEntryCipher(AesSchedule& schedule, int32_t kind, const uint8_t* password, size_t length);

// Decrypts ceil(length / 16) blocks in place: a last partial block is decrypted whole, reaching past
// `length` into the buffer, as long as it lies within `capacity`; one that does not is left alone.
void DecryptEntryBlocks(const AesSchedule& schedule, uint8_t* data, size_t length, size_t capacity);

}  // namespace kvr
