// Output block step. The CRC covers the data after every filter, exactly as written.
#include "codec/output_path.h"

#include <cstring>

#include "codec/x86_filter.h"
#include "util/crc32.h"

namespace kvr {

void OutputPath::WriteBlock(const uint8_t* source, uint8_t* target, size_t length, size_t partsDone) {
  EntryCounters& counters = host_.Counters();
  const uint8_t* output = source;
  // Without a filter the copy would be byte for byte, so the source goes out as it is.
  if (filters_.state.active == 1 || (counters.filterFlags & filter_flag::kX86)) {
    filters_.Run(source, target, length, counters.filterFlags);
    if (counters.filterFlags & filter_flag::kX86) UndoX86CallFilter(target, length, partsDone, counters);
    output = target;
  }
  Emit(output, length);
}

size_t OutputPath::WritePart(const uint8_t* source, uint8_t* target, size_t available) {
  EntryCounters& counters = host_.Counters();
  if ((counters.filterFlags & filter_flag::kX86) == 0) {
    Emit(source, available);
    return available;
  }
  // Scanning stops short of where the block's last 7 bytes could begin.
  if (available <= kX86TailLeftAlone) return 0;
  std::memcpy(target, source, available);
  const size_t length = UndoX86Calls(target, available - kX86TailLeftAlone, counters.x86Position,
                                     int32_t(counters.x86Bound));
  counters.x86Position += uint32_t(length);
  Emit(target, length);
  return length;
}

void OutputPath::Emit(const uint8_t* output, size_t length) {
  EntryCounters& counters = host_.Counters();
  if (!host_.WriteOutput(output, length)) return;
  if (length > 0) counters.crc = UpdateCrc32(counters.crc, output, length);
}

}  // namespace kvr
