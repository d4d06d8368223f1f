// Parsing of the filter word and of the delta and image parameter records.
#include "codec/filter_header.h"

#include <cstddef>
#include <cstdint>

#include "format/filter_records.h"
#include "format/little_endian.h"

namespace kvr {
namespace {

// Reads `count` bytes; false as soon as the host reports an error.
bool ReadBytes(BitInput& input, DecoderHost& host, uint8_t* dest, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (host.GetErrorCode() != ERR_NONE) return false;
    dest[i] = uint8_t(input.ReadBits(8));
  }
  return host.GetErrorCode() == ERR_NONE;
}

}  // namespace

void ReadFilterHeader(BitInput& input, DecoderHost& host, PostFilters& filters) {
  uint8_t word[kFilterWordSize];
  if (!ReadBytes(input, host, word, sizeof word)) return;
  const uint32_t flags = LoadLe16(word);
  host.Counters().filterFlags = flags;
  uint8_t delta[delta_record::kSize];
  uint8_t image[image_record::kSize];
  if ((flags & filter_flag::kDelta) && !ReadBytes(input, host, delta, sizeof delta)) return;
  if ((flags & filter_flag::kImage) && !ReadBytes(input, host, image, sizeof image)) return;
  PostFilterState& state = filters.state;
  if (flags & filter_flag::kDelta) {
    state.type = delta[delta_record::kType];
    state.channels = delta[delta_record::kChannels];
    state.startOffset = LoadLe32(delta + delta_record::kStartOffset);
    filters.delta.Start(0, state.type, state.channels);
  }
  if (flags & filter_flag::kImage) {
    state.startOffset = LoadLe32(image + image_record::kStartOffset);  // the record read last gives the start
    filters.image.Start(LoadLe32(image + image_record::kWidth), LoadLe32(image + image_record::kInitialPeriod),
                        LoadLe32(image + image_record::kMaxPeriod), image[image_record::kGrow]);
  }
  if (flags & (filter_flag::kDelta | filter_flag::kImage)) {
    state.active = 1;
    state.pending = 1;
    state.passed = 0;
  }
}

}  // namespace kvr
