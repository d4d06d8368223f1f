// The filter word and parameter records at the start of an entry's packed data, which choose the
// post-filters of the entry.
#pragma once

#include "codec/bit_input.h"
#include "codec/decoder.h"
#include "codec/post_filters.h"

namespace kvr {

// Reads the header byte by byte, stores the filter word in host.Counters().filterFlags and starts the
// filters it names. Stops early, leaving the filters inactive, once the host's error code is set.
void ReadFilterHeader(BitInput& input, DecoderHost& host, PostFilters& filters);

}  // namespace kvr
