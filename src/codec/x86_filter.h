// The x86 call filter: the encoder turned the relative targets of E8 call instructions into absolute
// positions within the entry; this turns them back, block by block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/entry_counters.h"

namespace kvr {

// Undoes the filter on one output block in place and advances counters.x86Position by `length`.
// Blocks shorter than 256 bytes are left alone, and no opcode is read within the last 7 bytes.
void UndoX86CallFilter(uint8_t* block, size_t length, EntryCounters& counters);

}  // namespace kvr
