// The symbol layout of the Huffman-coded LZ stream (methods 1 to 4) as the encoder needs it: the main
// alphabet, the length and distance classes with their extra bits, and the distance slots of each
// window size. Kept apart from the decoder on purpose: the two are written independently.
#pragma once

#include <array>
#include <cstdint>

namespace kvr::lzenc {

inline constexpr unsigned kMainSymbols = 311;
inline constexpr unsigned kRepLengthSymbols = 25;
inline constexpr unsigned kSlotSymbols = 54;
inline constexpr unsigned kLowSymbols = 16;
inline constexpr unsigned kPreSymbols = 19;

inline constexpr unsigned kMaxCodeBits = 15;
inline constexpr unsigned kMaxPreCodeBits = 7;

inline constexpr unsigned kSymReplayRepeat = 256;  // last repeat match again
inline constexpr unsigned kSymLastDistanceByte = 257;
inline constexpr unsigned kSymRepeatFirst = 258;  // 258..261: repeats[0..3]
inline constexpr unsigned kSymShortFirst = 262;   // 262..269: length 2
inline constexpr unsigned kSymMediumFirst = 270;  // 270..285: length 3
inline constexpr unsigned kSymLongFirst = 286;    // 286..309: length class, then a slot
inline constexpr unsigned kSymLongEscape = 310;   // length 257 + 14 bits, then a slot

inline constexpr unsigned kLengthClasses = 24;  // index 24 is the 14-bit escape
inline constexpr unsigned kLengthEscape = 24;
inline constexpr unsigned kEscapeBits = 14;
inline constexpr uint32_t kEscapeBase = 257;
inline constexpr uint32_t kMaxEscapeLength = kEscapeBase + (1u << kEscapeBits) - 1;  // 16640

inline constexpr std::array<uint8_t, kLengthClasses> kLengthBase = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128, 160, 192, 224};
inline constexpr std::array<uint8_t, kLengthClasses> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2,
                                                                     2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5};

// A long match adds 4 to its length class; a repeat match adds 2, and one more beyond this distance.
inline constexpr uint32_t kLongLengthBias = 4;
inline constexpr uint32_t kRepLengthBias = 2;
inline constexpr uint32_t kRepFarDistance = 0x7FFF;

inline constexpr std::array<uint16_t, 8> kShortBase = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr std::array<uint8_t, 8> kShortBits = {2, 2, 3, 4, 5, 6, 6, 6};
inline constexpr uint32_t kMaxShortDistance = 256;
inline constexpr uint32_t kMaxMediumDistance = 32768;

// Class (0..23) of a length value 0..255 (the value a length class and its extra bits express).
unsigned LengthClass(uint32_t value);

// Length symbol for a short (length 2) distance 1..256, and for a medium (length 3) distance 1..32768.
unsigned ShortDistanceCode(uint32_t distance);
unsigned MediumDistanceCode(uint32_t distance);
inline constexpr uint32_t MediumBase(unsigned k) { return k == 0 ? 0 : 1u << (k - 1); }
inline constexpr unsigned MediumBits(unsigned k) { return k == 0 ? 0 : k - 1; }

// The distance slots chosen by a window size.
struct SlotTable {
  unsigned count = 0;
  std::array<uint32_t, kSlotSymbols + 1> base{};
  std::array<uint8_t, kSlotSymbols> bits{};

  uint32_t MaxDistance() const { return base[count]; }
  // Slot of a distance 1..MaxDistance().
  unsigned SlotOf(uint32_t distance) const;
};

const SlotTable& SlotTableFor(uint32_t windowSize);

}  // namespace kvr::lzenc
