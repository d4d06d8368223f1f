// The output block step shared by the LZ and PPM decoders: post-filters, the x86 call filter, the
// write and the CRC update of one block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/decoder.h"
#include "codec/post_filters.h"

namespace kvr {

class OutputPath {
 public:
  OutputPath(DecoderHost& host, PostFilters& filters) : host_(host), filters_(filters) {}

  // Filters `length` bytes of `source` into `target` (at least `length` bytes, not overlapping
  // `source`), hands them to the host and adds them to the entry's CRC. When no filter is in use the
  // source is handed on as it is and `target` stays untouched. A failed write leaves the CRC as it was.
  void WriteBlock(const uint8_t* source, uint8_t* target, size_t length);

  DecoderHost& Host() { return host_; }

 private:
  DecoderHost& host_;
  PostFilters& filters_;
};

}  // namespace kvr
