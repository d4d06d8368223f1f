// AES (FIPS-197): key schedules for 128-, 192- and 256-bit keys and the inverse cipher, which is all
// that reading encrypted entries needs. Decryption runs on one 1 KiB round table computed at compile
// time, a middle way between the byte-wise cipher (slow) and the usual 8 KiB of tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

inline constexpr size_t kAesBlockSize = 16;
inline constexpr size_t kAes128KeySize = 16;
inline constexpr size_t kAes192KeySize = 24;
inline constexpr size_t kAes256KeySize = 32;
inline constexpr size_t kAesMaxRounds = 14;
inline constexpr size_t kAesMaxRoundKeyWords = 4 * (kAesMaxRounds + 1);

enum class AesDirection : uint32_t { kNone = 0, kEncrypt = 1, kDecrypt = 2 };

// Round keys (little-endian words, column by column), in the order the chosen direction uses them.
// Holds key material: wipe it with SecureZero when done.
struct AesSchedule {
  uint32_t roundKeys[kAesMaxRoundKeyWords];
  uint32_t rounds;  // 10, 12 or 14
  AesDirection direction;
};

// Builds the schedule for a 16-, 24- or 32-byte key. Any other length fails and leaves the schedule
// zeroed. The decryption schedule is the one of the equivalent inverse cipher.
bool AesSetKey(AesSchedule& schedule, const uint8_t* key, size_t keyLength, AesDirection direction);

// Decrypts one 16-byte block; `input` and `output` may be the same buffer. A schedule that was not
// built for decryption leaves `output` untouched.
void AesDecryptBlock(const uint8_t* input, uint8_t* output, const AesSchedule& schedule);

}  // namespace kvr
