// Huffman blocks: tokens become main-alphabet symbols with their length and distance fields (using
// the decoder's repeat history), and a run of symbols is written as one block with whichever table
// layout costs least: one main table sent through the pre-table or by delta code, or two main tables
// switched by the previous symbol; the low four distance bits optionally get their own table.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/lz_codes.h"
#include "archiver/lz/lz_parser.h"

namespace kvr::lzenc {

inline constexpr size_t kMaxBlockSymbols = (1u << kSymbolCountBits) - 1;  // 0 would mean "to the entry's end"

struct CodedSymbol {
  uint16_t main = 0;
  bool lastDistanceByte = false;  // a literal that symbol 257 codes just as well
  uint8_t literal = 0;            // the byte of such a literal, whichever symbol it ends up with
  uint8_t repLength = 0;          // repeat-length symbol, for 258..261
  uint8_t slot = 0;               // distance slot, for 286..310
  uint8_t lengthBits = 0;
  uint8_t distanceBits = 0;
  uint16_t lengthExtra = 0;
  uint32_t distanceExtra = 0;
};

// What the decoder remembers within an entry; starts empty at every entry.
struct SymbolHistory {
  RepeatDistances reps{};
  uint32_t lastRepLength = 0;
  uint32_t lastRepDistance = 0;
  uint32_t lastDistance = 0;  // 0 until the entry's first match
};

// How a match goes out given the decoder's history: the replay symbol when it repeats the last
// repeat match, a repeat symbol when its distance is in the history and it is long enough, else by
// length (2, 3, or longer with a distance slot). kNone: the format cannot express it.
enum class MatchForm : uint8_t { kNone, kReplay, kRepeat, kShort, kMedium, kLong };

struct MatchCoding {
  MatchForm form = MatchForm::kNone;
  unsigned repIndex = 0;  // for kRepeat
};

MatchCoding FormOf(const SymbolHistory& history, uint32_t length, uint32_t distance);

// The decoder's history after a match sent as `coding`.
void ApplyMatch(SymbolHistory& history, MatchCoding coding, uint32_t length, uint32_t distance);

// Appends the symbols of `token`, which starts at `pos` in `data`. A match that the history makes
// impossible to express goes out as literals.
void AppendSymbols(const Token& token, const uint8_t* data, size_t pos, const DistanceSlots& slots,
                   SymbolHistory& history, std::vector<CodedSymbol>& symbols);

// Literals that symbol 257 also codes take whichever code is shorter in a first pricing where they
// all count as 257.
void ChooseLastDistanceBytes(std::span<CodedSymbol> symbols);

// One block of 1..kMaxBlockSymbols symbols. Level 3 and up also weigh symbol 257 against literals and
// try two main tables.
void WriteHuffmanBlock(BitWriter& out, std::span<CodedSymbol> symbols, unsigned level);

}  // namespace kvr::lzenc
