// Call target translation. Positions and operands are 32-bit values compared as signed numbers, as
// the encoder compares them; entries beyond 2 GiB therefore see few or no translations.
#include "codec/x86_filter.h"

#include "format/little_endian.h"

namespace kvr {
namespace {

constexpr size_t kMinBlock = 256;
constexpr size_t kTailLeftAlone = 7;
constexpr uint8_t kCallOpcode = 0xE8;

}  // namespace

void UndoX86CallFilter(uint8_t* block, size_t length, EntryCounters& counters) {
  if (length >= kMinBlock) {
    const uint32_t base = counters.x86Position;
    const int32_t size = int32_t(counters.x86Bound);
    for (size_t i = 0; i < length - kTailLeftAlone;) {
      if (block[i] != kCallOpcode) {
        ++i;
        continue;
      }
      const int32_t v = int32_t(LoadLe32(block + i + 1));
      const int32_t p = int32_t(base + uint32_t(i));
      if (v != INT32_MIN && v != INT32_MAX) {
        if (v > 0 && v < size)
          StoreLe32(block + i + 1, uint32_t(v) - uint32_t(p));
        else if (v < 0 && -v < p)
          StoreLe32(block + i + 1, uint32_t(v) + uint32_t(size));
      }
      i += 5;
    }
  }
  counters.x86Position += uint32_t(length);
}

}  // namespace kvr
