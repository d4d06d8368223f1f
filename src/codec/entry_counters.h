// Per-entry progress record shared by the extraction driver, the input stream and the decoders: the
// running CRC register, sizes, and the state of the output filters.
#pragma once

#include <cstdint>

namespace kvr {

struct EntryCounters {
  uint32_t crc = 0;           // running CRC-32 register of the output (preset 0xFFFFFFFF, never complemented)
  uint32_t lastStep = 0;      // bytes produced since the previous progress report
  uint64_t done = 0;          // bytes of this entry reported so far
  uint64_t unpackedSize = 0;  // the entry's unpacked size
  uint64_t toWrite = 0;       // unpacked bytes not yet handed on by a window flush
  uint32_t filterFlags = 0;   // the entry's filter word, 0 when it has none
  uint32_t x86Position = 0;   // bytes that have passed the x86 call filter step
  uint32_t x86Bound = 0;      // low 32 bits of the unpacked size
};

}  // namespace kvr
