// Moving a CRC-32 register across a run of zero bytes in logarithmic time, and with it the CRC of a
// prefix followed by data whose own CRC is already known (the data is not read again).
#pragma once

#include <cstdint>

namespace kvr {

// The register after feeding `count` zero bytes to `crc`.
uint32_t ShiftCrc32(uint32_t crc, uint64_t count);
// The register after the prefix whose register is `prefixCrc` and then `dataSize` bytes whose register
// (from the preset) is `dataCrc`.
uint32_t ChainCrc32(uint32_t prefixCrc, uint32_t dataCrc, uint64_t dataSize);

}  // namespace kvr
