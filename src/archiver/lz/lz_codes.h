// The encoder's side of the LZ stream's symbol layout: which length class, short or medium distance
// code and distance slot a value falls in. The layout itself (format/lz_format.h and
// format/distance_slots.h) is shared with the decoder and used unqualified throughout the encoder.
#pragma once

#include <cstdint>

#include "format/distance_slots.h"
#include "format/lz_format.h"

namespace kvr::lzenc {

using namespace kvr::lz;

// Class (0..23) of a length value 0..255 (the value a length class and its extra bits express).
unsigned LengthClass(uint32_t value);

// Length symbol for a short (length 2) distance 1..256, and for a medium (length 3) distance 1..32768.
unsigned ShortDistanceCode(uint32_t distance);
unsigned MediumDistanceCode(uint32_t distance);

// Slot of a distance 1..slots.MaxDistance().
unsigned SlotOf(const DistanceSlots& slots, uint32_t distance);

}  // namespace kvr::lzenc
