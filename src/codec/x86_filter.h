// The x86 call filter: the encoder turned the relative targets of E8 call instructions into absolute
// positions within the entry; this turns them back, block by block, or a block in leading parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/entry_counters.h"

namespace kvr {

// No opcode is read within the last 7 bytes of a block.
constexpr size_t kX86TailLeftAlone = 7;

// Undoes the filter in place for the opcodes found at offsets below `scanEnd` of `part`, a part of a
// block that starts where an earlier scan of the block stopped (or at the block's start); the
// operands read lie below scanEnd + 4. `position` is the entry offset of part[0]. Returns the offset
// where the scan stopped: scanEnd, or up to 4 past it when the last operand reached over it.
size_t UndoX86Calls(uint8_t* part, size_t scanEnd, uint32_t position, int32_t bound);

// Undoes the filter on the last `length` bytes of a block in place, of which `partsDone` bytes went
// before through UndoX86Calls(), and advances counters.x86Position by `length`. Blocks shorter than
// 256 bytes are left alone.
void UndoX86CallFilter(uint8_t* block, size_t length, size_t partsDone, EntryCounters& counters);

}  // namespace kvr
