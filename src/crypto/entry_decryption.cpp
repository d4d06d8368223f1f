// Entry keys and ECB decryption of entry data. No chaining and no padding: every 16-byte block of the
// packed data stands alone, so a request can start at any block boundary.
#include "crypto/entry_decryption.h"

#include "crypto/md5.h"
#include "crypto/secure_zero.h"
#include "crypto/sha2.h"

namespace kvr {

bool DeriveEntryKey(int32_t kind, const uint8_t* password, size_t length, EntryKey& key) {
  SecureZero(&key, sizeof key);
  switch (kind) {
    case kEntryAes128:
      Md5(password, length, key.bytes);
      key.length = kMd5DigestSize;
      return true;
    case kEntryAes256:
      // The one-shot SHA-256 refuses an empty password and leaves the key all zeros, which is the key
      // such entries are written with.
      Sha256(key.bytes, password, length);
      key.length = kSha256DigestSize;
      return true;
    default:
      return false;
  }
}

ErrorCode SetUpEntryCipher(AesSchedule& schedule, int32_t kind, const uint8_t* password, size_t length) {
  SecureZero(&schedule, sizeof schedule);
  EntryKey key;
  if (!DeriveEntryKey(kind, password, length, key)) return ERR_UNSUPPORTED;
  const bool built = AesSetKey(schedule, key.bytes, key.length, AesDirection::kDecrypt);
  SecureZero(&key, sizeof key);
  return built ? ERR_NONE : ERR_BAD_PARAMETER;
}

void DecryptEntryBlocks(const AesSchedule& schedule, uint8_t* data, size_t length, size_t capacity) {
  for (size_t at = 0; at < length && capacity - at >= kAesBlockSize; at += kAesBlockSize) {
    AesDecryptBlock(data + at, data + at, schedule);
  }
}

}  // namespace kvr
