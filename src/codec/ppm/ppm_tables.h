// Constant tables of the PPM model: the quantiser that maps frequencies and symbol counts to table
// rows, the column of a binary context by its suffix's size, and the initial probabilities.
#pragma once

#include <cstdint>

namespace kvr::ppm {

inline constexpr unsigned kQuantEntries = 260;
inline constexpr unsigned kBinRows = 25;
inline constexpr unsigned kBinColumns = 64;
inline constexpr unsigned kSeeRows = 24;
inline constexpr unsigned kSeeColumns = 32;

struct ModelTables {
  uint8_t quant[kQuantEntries];  // qTable
  uint8_t suffixColumn[256];     // ns2bsIndex
};

constexpr ModelTables BuildModelTables() {
  ModelTables t{};
  for (unsigned i = 0; i < 5; ++i) t.quant[i] = uint8_t(i);
  unsigned value = 5, left = 1, step = 1;
  for (unsigned i = 5; i < kQuantEntries; ++i) {
    t.quant[i] = uint8_t(value);
    if (--left == 0) {
      ++step;
      left = step;
      ++value;
    }
  }
  t.suffixColumn[0] = 0;
  t.suffixColumn[1] = 2;
  for (unsigned i = 2; i <= 10; ++i) t.suffixColumn[i] = 4;
  for (unsigned i = 11; i < 256; ++i) t.suffixColumn[i] = 6;
  return t;
}

inline constexpr ModelTables kModelTables = BuildModelTables();
static_assert(kModelTables.quant[259] == 27 && kModelTables.quant[195] == 24 && kModelTables.quant[256] == 26);

// Escape frequency of a context that grows from one symbol to two, by the binary probability's top bits.
inline constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
inline constexpr uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

}  // namespace kvr::ppm
