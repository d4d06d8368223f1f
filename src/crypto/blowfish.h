// Blowfish, the 64-bit block cipher with keys of up to 448 bits, as the encrypted archive directory
// uses it. This system's byte order for a block: the left half is the little-endian word of bytes 0-3,
// the right half that of bytes 4-7 (the usual test vectors read both halves big-endian).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

inline constexpr size_t kBlowfishBlockSize = 8;
inline constexpr size_t kBlowfishRounds = 16;
inline constexpr size_t kBlowfishSubkeys = kBlowfishRounds + 2;
inline constexpr size_t kBlowfishBoxes = 4;
inline constexpr size_t kBlowfishBoxSize = 256;
inline constexpr size_t kBlowfishMaxKeyLength = 56;

// Subkeys and S-boxes (4,168 bytes). Holds key material: wipe it with SecureZero when done.
struct BlowfishSchedule {
  uint32_t p[kBlowfishSubkeys];
  uint32_t s[kBlowfishBoxes][kBlowfishBoxSize];
};

// Builds the schedule for a key of 1 to 56 bytes; any other length fails and leaves it zeroed.
bool BlowfishSetKey(BlowfishSchedule& schedule, const uint8_t* key, size_t keyLength);

// Encrypt or decrypt one 8-byte block in place.
void BlowfishEncryptBlock(uint8_t* block, const BlowfishSchedule& schedule);
void BlowfishDecryptBlock(uint8_t* block, const BlowfishSchedule& schedule);

}  // namespace kvr
