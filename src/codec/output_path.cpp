// Output block step. The CRC covers the data after every filter, exactly as written.
#include "codec/output_path.h"

#include "codec/x86_filter.h"
#include "util/crc32.h"

namespace kvr {

void OutputPath::WriteBlock(const uint8_t* source, uint8_t* target, size_t length) {
  EntryCounters& counters = host_.Counters();
  filters_.Run(source, target, length, counters.filterFlags);
  if (counters.filterFlags & filter_flag::kX86) UndoX86CallFilter(target, length, counters);
  if (!host_.WriteOutput(target, length)) return;
  if (length > 0) counters.crc = UpdateCrc32(counters.crc, target, length);
}

}  // namespace kvr
