// Parsing of the filter word and of the delta and image parameter records.
#include "codec/filter_header.h"

#include <cstddef>
#include <cstdint>

#include "codec/little_endian.h"

namespace kvr {
namespace {

constexpr size_t kDeltaParamsBytes = 6;
constexpr size_t kImageParamsBytes = 17;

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
  uint8_t word[2];
  if (!ReadBytes(input, host, word, sizeof word)) return;
  const uint32_t flags = uint32_t(word[0]) | uint32_t(word[1]) << 8;
  host.Counters().filterFlags = flags;
  uint8_t delta[kDeltaParamsBytes];
  uint8_t image[kImageParamsBytes];
  if ((flags & filter_flag::kDelta) && !ReadBytes(input, host, delta, sizeof delta)) return;
  if ((flags & filter_flag::kImage) && !ReadBytes(input, host, image, sizeof image)) return;
  PostFilterState& state = filters.state;
  if (flags & filter_flag::kDelta) {
    state.type = delta[0];
    state.channels = delta[1];
    state.startOffset = LoadLe32(delta + 2);
    filters.delta.Start(0, state.type, state.channels);
  }
  if (flags & filter_flag::kImage) {
    state.startOffset = LoadLe32(image);  // the record read last gives the start
    filters.image.Start(LoadLe32(image + 4), LoadLe32(image + 8), LoadLe32(image + 12), image[16]);
  }
  if (flags & (filter_flag::kDelta | filter_flag::kImage)) {
    state.active = 1;
    state.pending = 1;
    state.passed = 0;
  }
}

}  // namespace kvr
