// Output block step. The CRC covers the data after every filter, exactly as written.
#include "codec/output_path.h"

#include "codec/x86_filter.h"
#include "util/crc32.h"

namespace kvr {

void OutputPath::WriteBlock(const uint8_t* source, uint8_t* target, size_t length) {
  EntryCounters& counters = host_.Counters();
  const uint8_t* output = source;
  // Without a filter the copy would be byte for byte, so the source goes out as it is.
  if (filters_.state.active == 1 || (counters.filterFlags & filter_flag::kX86)) {
    filters_.Run(source, target, length, counters.filterFlags);
    if (counters.filterFlags & filter_flag::kX86) UndoX86CallFilter(target, length, counters);
    output = target;
  }
  if (!host_.WriteOutput(output, length)) return;
  if (length > 0) counters.crc = UpdateCrc32(counters.crc, output, length);
}

}  // namespace kvr
