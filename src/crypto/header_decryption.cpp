// Directory key and header block decryption. The Blowfish schedule (4 KiB) is built for each block
// and wiped right after it, so no directory key material outlives the block it opened.
#include "crypto/header_decryption.h"

#include <algorithm>

#include "crypto/blowfish.h"
#include "crypto/secure_zero.h"

namespace kvr {

void DeriveDirectoryKey(const uint8_t* password, size_t length, uint8_t (&key)[kMd5DigestSize]) {
  Md5(password, std::min(length, kPasswordBufferSize), key);
}

void DecryptHeaderBytes(const uint8_t* password, size_t passwordLength, uint8_t* block, size_t length,
                        size_t capacity) {
  uint8_t key[kMd5DigestSize];
  DeriveDirectoryKey(password, passwordLength, key);
  BlowfishSchedule schedule;
  BlowfishSetKey(schedule, key, sizeof key);
  SecureZero(key, sizeof key);
  for (size_t at = 0; at < length && capacity - at >= kBlowfishBlockSize; at += kBlowfishBlockSize) {
    BlowfishDecryptBlock(block + at, schedule);
  }
  SecureZero(&schedule, sizeof schedule);
}

}  // namespace kvr
