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
  // `partsDone` bytes of the same block went before through WritePart().
  void WriteBlock(const uint8_t* source, uint8_t* target, size_t length, size_t partsDone = 0);

  // True when a block may go out in parts: no filter but the x86 one, which works on the bytes it has.
  bool CanWriteParts() const { return filters_.state.active != 1; }
  // Hands on a leading part of the `available` bytes of `source`, a block of at least 256 bytes
  // whose end is still to come, as WriteBlock() would hand them on; returns the bytes handed on.
  // The x86 filter holds back the bytes its scan has not passed.
  size_t WritePart(const uint8_t* source, uint8_t* target, size_t available);

  DecoderHost& Host() { return host_; }

 private:
  void Emit(const uint8_t* output, size_t length);

  DecoderHost& host_;
  PostFilters& filters_;
};

}  // namespace kvr
