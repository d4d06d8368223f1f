// Call target translation. Positions and operands are 32-bit values compared as signed numbers, as
// the encoder compares them; entries beyond 2 GiB therefore see few or no translations.
#include "codec/x86_filter.h"

#include "format/little_endian.h"

namespace kvr {
namespace {

constexpr size_t kMinBlock = 256;
constexpr uint8_t kCallOpcode = 0xE8;
constexpr size_t kCallLength = 5;

}  // namespace

size_t UndoX86Calls(uint8_t* part, size_t scanEnd, uint32_t position, int32_t bound) {
  size_t i = 0;
  while (i < scanEnd) {
    if (part[i] != kCallOpcode) {
      ++i;
      continue;
    }
    const int32_t v = int32_t(LoadLe32(part + i + 1));
    const int32_t p = int32_t(position + uint32_t(i));
    if (v != INT32_MIN && v != INT32_MAX) {
      if (v > 0 && v < bound)
        StoreLe32(part + i + 1, uint32_t(v) - uint32_t(p));
      else if (v < 0 && -v < p)
        StoreLe32(part + i + 1, uint32_t(v) + uint32_t(bound));
    }
    i += kCallLength;
  }
  return i;
}

void UndoX86CallFilter(uint8_t* block, size_t length, size_t partsDone, EntryCounters& counters) {
  if (partsDone + length >= kMinBlock && length > kX86TailLeftAlone)
    UndoX86Calls(block, length - kX86TailLeftAlone, counters.x86Position, int32_t(counters.x86Bound));
  counters.x86Position += uint32_t(length);
}

}  // namespace kvr
