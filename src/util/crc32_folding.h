// CRC-32 over long buffers by carry-less multiplication, for the tool on x86-64 processors that have
// it: four 16-byte lanes are folded forward 64 bytes per step, then into one 16-byte value whose table
// CRC from a zero register equals the register after the folded bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(KVR_COMPACT_CODE) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KVR_CRC_FOLDING 1

namespace kvr {

inline constexpr size_t kCrcFoldBytes = 16;
inline constexpr size_t kCrcFoldMinimum = 4 * kCrcFoldBytes;

// Whether this processor can run FoldCrc32.
bool CanFoldCrc32();
// Folds the register `crc` and the leading whole 16-byte pieces of `size` >= kCrcFoldMinimum bytes
// into `folded`, whose CRC from a zero register is the register after those pieces; returns how many
// bytes it consumed (a multiple of 16, the rest is left to the byte table).
size_t FoldCrc32(uint32_t crc, const uint8_t* data, size_t size, uint8_t* folded);

}  // namespace kvr
#endif
