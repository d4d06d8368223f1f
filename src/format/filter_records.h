// The filter header at the start of an entry's packed data (methods 1-4 with a filter header): a
// 16-bit filter word, then the delta record and the image record when the word names them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

namespace filter_flag {
inline constexpr uint32_t kX86 = 0x2;
inline constexpr uint32_t kDelta = 0x4;
inline constexpr uint32_t kImage = 0x8;
}  // namespace filter_flag

inline constexpr size_t kFilterWordSize = 2;

// Delta record: filter type, channel count, start offset.
namespace delta_record {
inline constexpr size_t kType = 0;
inline constexpr size_t kChannels = 1;
inline constexpr size_t kStartOffset = 2;
inline constexpr size_t kSize = 6;
}  // namespace delta_record

// Image record: start offset, row width in pixels, initial and largest period, grow flag.
namespace image_record {
inline constexpr size_t kStartOffset = 0;
inline constexpr size_t kWidth = 4;
inline constexpr size_t kInitialPeriod = 8;
inline constexpr size_t kMaxPeriod = 12;
inline constexpr size_t kGrow = 16;
inline constexpr size_t kSize = 17;
}  // namespace image_record

}  // namespace kvr
