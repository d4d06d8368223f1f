// The Huffman LZ stream of methods 1 to 4 as both the decoder and the encoder see it: block header
// fields, the main alphabet, length classes, short and medium distance codes, and the modelled blocks'
// header and adaptive models. The distance slots of each window are in format/distance_slots.h.
#pragma once

#include <cstdint>

namespace kvr::lz {

// Code alphabets and the longest codes the tables may hold.
inline constexpr uint32_t kMainSymbols = 311;
inline constexpr uint32_t kRepLengthSymbols = 25;
inline constexpr uint32_t kLowSymbols = 16;
inline constexpr uint32_t kPreSymbols = 19;
inline constexpr uint32_t kSlotSymbols = 54;  // the distance slot code, whatever the window
inline constexpr uint32_t kMaxCodeBits = 15;
inline constexpr uint32_t kMaxPreCodeBits = 7;

// Main alphabet: bytes 0..255, then these.
inline constexpr uint32_t kSymReplayRepeat = 256;  // last repeat match again
inline constexpr uint32_t kSymLastDistanceByte = 257;
inline constexpr uint32_t kSymRepeatFirst = 258;  // 258..261: repeats[0..3]
inline constexpr uint32_t kSymShortFirst = 262;   // 262..269: length 2
inline constexpr uint32_t kSymMediumFirst = 270;  // 270..285: length 3
inline constexpr uint32_t kSymLongFirst = 286;    // 286..309: length class, then a slot
inline constexpr uint32_t kSymLongEscape = 310;   // length 257 + 14 bits, then a slot

// Length classes of long and repeat matches; class 24 of the repeat length code is the 14-bit escape.
inline constexpr uint32_t kLengthClasses = 24;
inline constexpr uint32_t kLengthEscape = 24;
inline constexpr uint32_t kEscapeBits = 14;
inline constexpr uint32_t kEscapeBase = 257;
inline constexpr uint32_t kMaxEscapeLength = kEscapeBase + (1u << kEscapeBits) - 1;  // 16640
inline constexpr uint8_t kLengthBase[kLengthClasses] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,  12,  16,
                                                        20, 24, 32, 40, 48, 64, 80,  96,  128, 160, 192, 224};
inline constexpr uint8_t kLengthExtra[kLengthClasses] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2,
                                                         2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5};

// A long match adds 4 to its length class; a repeat match adds 2, and one more beyond this distance.
inline constexpr uint32_t kLongLengthBias = 4;
inline constexpr uint32_t kRepLengthBias = 2;
inline constexpr uint32_t kRepFarDistance = 0x7FFF;

// Length 2 matches: eight distance codes up to 256. Length 3 matches: code k covers
// [MediumBase(k), MediumBase(k) + 2^MediumBits(k)) of distance - 1, up to 32768.
inline constexpr uint32_t kShortCodes = 8;
inline constexpr uint8_t kShortBase[kShortCodes] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr uint8_t kShortBits[kShortCodes] = {2, 2, 3, 4, 5, 6, 6, 6};
inline constexpr uint32_t kMaxShortDistance = 256;
inline constexpr uint32_t kMaxMediumDistance = 32768;
inline constexpr uint32_t MediumBase(uint32_t k) { return k == 0 ? 0 : 1u << (k - 1); }
inline constexpr uint32_t MediumBits(uint32_t k) { return k == 0 ? 0 : k - 1; }

// With the low distance table, the last this many bits of a slot's extra bits come from it.
inline constexpr uint32_t kLowDistanceBits = 4;

// Huffman block header: 0, symbol count (0: to the entry's end), low table flag, two-table flag with
// its threshold.
inline constexpr uint32_t kSymbolCountBits = 15;
inline constexpr uint32_t kThresholdBits = 9;
inline constexpr uint32_t kMinWindow = 1u << 15;

// Modelled block header: 1, wide, initial predictor, filter channels - 1, model channels - 1, length.
inline constexpr uint32_t kModelledPredictorBits = 3;
inline constexpr uint32_t kModelledChannelBits = 2;
inline constexpr uint32_t kModelledLengthBits = 15;
inline constexpr uint32_t kMaxModelledLength = (1u << kModelledLengthBits) - 1;
// The adaptive byte models of a modelled block (format/adaptive_frequencies.h).
inline constexpr uint32_t kModelledModels = 4;
inline constexpr uint32_t kModelledSymbols = 256;
inline constexpr int32_t kModelledIncrement = 8;
inline constexpr uint32_t kModelledLimit = 4096;

}  // namespace kvr::lz
