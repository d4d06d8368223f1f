// Reflected CRC-32 (polynomial 0xEDB88320). The caller owns the register: presets it to 0xFFFFFFFF
// and never complements it. Entry CRCs are the register after all data; header check values are its
// low 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

inline constexpr uint32_t kCrcPreset = 0xFFFFFFFFu;

// Returns the register after feeding `size` bytes; size 0 returns `crc` unchanged.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t size);

}  // namespace kvr
