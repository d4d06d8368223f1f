// Compression method numbers as stored in file headers, and the dictionary sizes their headers name.
// Methods 1 to 4 share one Huffman LZ stream and differ only in how hard the writer searches.
#pragma once

#include <cstdint>

namespace kvr {

namespace method {
inline constexpr uint8_t kStored = 0;
inline constexpr uint8_t kFirstHuffmanLz = 1;
inline constexpr uint8_t kLastHuffmanLz = 4;
inline constexpr uint8_t kMultimedia = 5;
inline constexpr uint8_t kPpm = 6;
inline constexpr uint8_t kRangeLz = 7;
}  // namespace method

// The dictionary code of a file header's flags selects a window of 2^(code + 15) bytes.
inline constexpr uint32_t kMinDictionaryBits = 15;
inline constexpr uint8_t kMaxDictionaryCode = 15;
inline constexpr uint8_t kLargestLzDictionaryCode = 8;  // 8 MiB: the largest window of methods 1-4
inline constexpr uint32_t DictionaryBytes(uint32_t code) { return 1u << (code + kMinDictionaryBits); }

}  // namespace kvr
