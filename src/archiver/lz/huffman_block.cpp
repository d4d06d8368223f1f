// Symbol mapping and block layout selection. Every candidate layout is priced exactly (header plus
// symbols plus extra bits) and the cheapest is written.
#include "archiver/lz/huffman_block.h"

#include <algorithm>
#include <array>
#include <optional>

#include "archiver/lz/code_lengths.h"
#include "archiver/lz/table_encoding.h"

namespace kvr::lzenc {

namespace {

// Each pre-table code length is sent in this many bits, so sending the pre-table costs kPreSymbols
// * kPreLengthBits bits in every layout that uses it.
constexpr unsigned kPreLengthBits = 4;
constexpr unsigned kLowWidthBits = 4;
constexpr unsigned kNoThreshold = 511;  // every symbol through table A

// Fills `out` for the form that FormOf picks and returns false for kNone without touching `out` or
// `history`, so the caller can send the bytes as literals. ApplyMatch runs only after a successful
// coding, which keeps the history in step with what the decoder will see.
bool EncodeMatch(uint32_t length, uint32_t distance, const DistanceSlots& slots, SymbolHistory& history,
                 CodedSymbol& out) {
  const MatchCoding coding = FormOf(history, length, distance);
  switch (coding.form) {
    case MatchForm::kNone:
      return false;
    case MatchForm::kReplay:
      out.main = kSymReplayRepeat;
      break;
    case MatchForm::kRepeat:
      out.main = uint16_t(kSymRepeatFirst + coding.repIndex);
      // Repeat lengths at or above kEscapeBase use the escape length symbol, with a raw
      // kEscapeBits field holding the length minus kEscapeBase.
      if (length >= kEscapeBase) {
        out.repLength = kLengthEscape;
        out.lengthBits = kEscapeBits;
        out.lengthExtra = uint16_t(length - kEscapeBase);
      } else {
        // The value's length class becomes the repeat-length symbol, and the value's offset from
        // that class's base goes out in the class's extra bits.
        const uint32_t value = RepeatLengthValue(length, distance);
        const unsigned k = LengthClass(value);
        out.repLength = uint8_t(k);
        out.lengthBits = kLengthExtra[k];
        out.lengthExtra = uint16_t(value - kLengthBase[k]);
      }
      break;
    case MatchForm::kShort: {
      const unsigned k = ShortDistanceCode(distance);
      out.main = uint16_t(kSymShortFirst + k);
      out.distanceBits = kShortBits[k];
      // Distances start at 1, so a distance of kShortBase[k] + 1 gives an extra value of 0.
      out.distanceExtra = distance - 1 - kShortBase[k];
      break;
    }
    case MatchForm::kMedium: {
      const unsigned k = MediumDistanceCode(distance);
      out.main = uint16_t(kSymMediumFirst + k);
      out.distanceBits = uint8_t(MediumBits(k));
      out.distanceExtra = distance - 1 - MediumBase(k);
      break;
    }
    case MatchForm::kLong: {
      // Values up to 255 fit a length class inside the main symbol. Longer matches use the long
      // escape symbol with a raw field measured from kEscapeBase rather than from the bias.
      const uint32_t value = length - kLongLengthBias;
      if (value <= 255) {
        const unsigned k = LengthClass(value);
        out.main = uint16_t(kSymLongFirst + k);
        out.lengthBits = kLengthExtra[k];
        out.lengthExtra = uint16_t(value - kLengthBase[k]);
      } else {
        out.main = kSymLongEscape;
        out.lengthBits = kEscapeBits;
        out.lengthExtra = uint16_t(length - kEscapeBase);
      }
      // The slot symbol is coded separately from the main symbol, and the distance's offset from
      // the slot base goes out as extra bits.
      out.slot = uint8_t(SlotOf(slots, distance));
      out.distanceBits = slots.bits[out.slot];
      out.distanceExtra = distance - 1 - slots.base[out.slot];
      break;
    }
  }
  ApplyMatch(history, coding, length, distance);
  return true;
}

// The main symbol stays the byte itself until ChooseLastDistanceBytes decides. The flag is set
// only once a match has set lastDistance, and only when the byte equals the one lastDistance back.
CodedSymbol Literal(const uint8_t* data, size_t pos, const SymbolHistory& history) {
  CodedSymbol symbol;
  symbol.main = data[pos];
  symbol.literal = data[pos];
  symbol.lastDistanceByte = history.lastDistance != 0 && data[pos - history.lastDistance] == data[pos];
  return symbol;
}

struct Table {
  std::vector<uint8_t> lengths;
  std::vector<uint32_t> codes;
};

Table MakeTable(std::span<const uint32_t> counts, unsigned maxBits) {
  Table table;
  table.lengths = LimitedCodeLengths(counts, maxBits);
  table.codes = CanonicalCodes(table.lengths);
  return table;
}

// Every main symbol from kSymLongFirst on carries a distance slot.
bool IsSlotCoded(const CodedSymbol& s) { return s.main >= kSymLongFirst; }
bool HasRepLength(const CodedSymbol& s) { return s.main >= kSymRepeatFirst && s.main < kSymShortFirst; }
// Only slot-coded distances with at least kLowDistanceBits extra bits can send their low bits
// through the low table. The rest are sent raw.
bool UsesLowTable(const CodedSymbol& s, bool lowTable) {
  return lowTable && IsSlotCoded(s) && s.distanceBits >= kLowDistanceBits;
}

// Everything about a block that does not depend on the main table layout.
struct SideTables {
  std::array<uint32_t, kRepLengthSymbols> repCounts{};
  std::array<uint32_t, kSlotSymbols> slotCounts{};
  std::array<uint32_t, kLowSymbols> lowCounts{};
  uint64_t extraBits = 0;  // length and distance bits, the low-table candidates' top bits included
  uint64_t lowUses = 0;
  Table rep, slot, low;
  bool lowTable = false;
  unsigned lowWidth = 0;
  uint64_t lowBits = 0;  // the low bits' cost, table included when used

  // Every low-table candidate is counted here, before the table is decided. The candidates' top
  // bits go into extraBits, while their low bits start priced raw in lowBits. The table is kept
  // only when its cost is strictly lower: the width field, a width-bit length per symbol, and the
  // coded low bits. The width is the smallest one where 2^width exceeds the longest code. For
  // example, longest 7 gives width 3, and longest 8 or 9 gives width 4.
  void Build(std::span<const CodedSymbol> symbols) {
    for (const CodedSymbol& s : symbols) {
      if (HasRepLength(s)) ++repCounts[s.repLength];
      if (IsSlotCoded(s)) ++slotCounts[s.slot];
      extraBits += s.lengthBits;
      if (UsesLowTable(s, true)) {
        extraBits += s.distanceBits - kLowDistanceBits;
        ++lowCounts[s.distanceExtra & 15];
        ++lowUses;
      } else {
        extraBits += s.distanceBits;
      }
    }
    // The repeat-length and slot tables are built once here and shared by every main layout that
    // is priced afterwards.
    rep = MakeTable(repCounts, kMaxCodeBits);
    slot = MakeTable(slotCounts, kMaxCodeBits);
    lowBits = kLowDistanceBits * lowUses;
    if (lowUses == 0) return;
    Table candidate = MakeTable(lowCounts, kMaxCodeBits);
    const unsigned longest = *std::max_element(candidate.lengths.begin(), candidate.lengths.end());
    unsigned width = 1;
    while ((1u << width) <= longest) ++width;
    const uint64_t cost = kLowWidthBits + kLowSymbols * width + CodedBits(lowCounts, candidate.lengths);
    if (cost < lowBits) {
      lowTable = true;
      lowWidth = width;
      lowBits = cost;
      low = std::move(candidate);
    }
  }

  uint64_t SymbolBits() const {
    return CodedBits(repCounts, rep.lengths) + CodedBits(slotCounts, slot.lengths) + extraBits + lowBits;
  }
};

// A main table layout: one table (threshold kNoThreshold) or two switched at `threshold`.
struct MainLayout {
  unsigned threshold = kNoThreshold;
  bool delta = false;  // one table sent by delta code instead of through the pre-table
  Table a, b;
  Table pre;
  std::vector<RunItem> itemsA, itemsB, itemsRep, itemsSlot;
  uint64_t bits = 0;  // header from the two-main flag on, and the main symbols
};

// The table for a symbol depends on the main value of the symbol before it. The first symbol in a
// block counts its predecessor as 0, so it always uses table A. Pricing and writing both go
// through this function, so they always agree on the split.
template <typename Visit>
void ForEachWithTable(std::span<const CodedSymbol> symbols, unsigned threshold, Visit visit) {
  unsigned previous = 0;
  for (const CodedSymbol& s : symbols) {
    visit(s, previous <= threshold);
    previous = s.main;
  }
}

// Both main tables are sent through one shared pre-table, while the repeat-length and slot lengths
// always go by delta code. The bit total covers the same fields, in the same order, as the
// two-table branch of WriteHeader.
MainLayout PriceTwoTables(std::span<const CodedSymbol> symbols, const SideTables& side, unsigned threshold) {
  std::array<uint32_t, kMainSymbols> countsA{}, countsB{};
  ForEachWithTable(symbols, threshold,
                   [&](const CodedSymbol& s, bool tableA) { ++(tableA ? countsA : countsB)[s.main]; });
  MainLayout layout;
  layout.threshold = threshold;
  layout.a = MakeTable(countsA, kMaxCodeBits);
  layout.b = MakeTable(countsB, kMaxCodeBits);
  AppendRunItems(layout.a.lengths, layout.itemsA);
  AppendRunItems(layout.b.lengths, layout.itemsB);
  std::array<uint32_t, kPreSymbols> preCounts{};
  CountRunItems(layout.itemsA, preCounts);
  CountRunItems(layout.itemsB, preCounts);
  layout.pre = MakeTable(preCounts, kMaxPreCodeBits);
  layout.bits = 1 + kThresholdBits + kPreSymbols * kPreLengthBits +
                RunItemBits(layout.itemsA, layout.pre.lengths) +
                RunItemBits(layout.itemsB, layout.pre.lengths) + DeltaLengthBits(side.rep.lengths) +
                DeltaLengthBits(side.slot.lengths) + CodedBits(countsA, layout.a.lengths) +
                CodedBits(countsB, layout.b.lengths);
  return layout;
}

// The pre-table route carries the main, repeat-length and slot lengths together, and is compared
// against delta-coding all three. The smaller cost wins, and the two leading bits are the
// two-table flag and the route flag. The low table and symbol count are left out of the price
// because they cost the same in every layout.
MainLayout PriceOneTable(std::span<const CodedSymbol> symbols, const SideTables& side) {
  std::array<uint32_t, kMainSymbols> counts{};
  for (const CodedSymbol& s : symbols) ++counts[s.main];
  MainLayout layout;
  layout.a = MakeTable(counts, kMaxCodeBits);
  AppendRunItems(layout.a.lengths, layout.itemsA);
  AppendRunItems(side.rep.lengths, layout.itemsRep);
  AppendRunItems(side.slot.lengths, layout.itemsSlot);
  std::array<uint32_t, kPreSymbols> preCounts{};
  CountRunItems(layout.itemsA, preCounts);
  CountRunItems(layout.itemsRep, preCounts);
  CountRunItems(layout.itemsSlot, preCounts);
  layout.pre = MakeTable(preCounts, kMaxPreCodeBits);
  const uint64_t viaPreTable = kPreSymbols * kPreLengthBits + RunItemBits(layout.itemsA, layout.pre.lengths) +
                               RunItemBits(layout.itemsRep, layout.pre.lengths) +
                               RunItemBits(layout.itemsSlot, layout.pre.lengths);
  const uint64_t viaDelta = DeltaLengthBits(layout.a.lengths) + DeltaLengthBits(side.rep.lengths) +
                            DeltaLengthBits(side.slot.lengths);
  layout.delta = viaDelta < viaPreTable;
  layout.bits = 1 + 1 + std::min(viaPreTable, viaDelta) + CodedBits(counts, layout.a.lengths);
  return layout;
}

// Below level 3, only the one-table layout is priced. Threshold 255 puts symbols that follow a
// literal byte in table A. The other thresholds also give table A the symbols that follow 257 or
// the repeat symbols.
std::vector<unsigned> ThresholdsFor(unsigned level) {
  if (level < 3) return {};
  if (level == 3) return {255};
  return {255, 257, 261, 285};
}

// The field order for each symbol is as follows. Repeat symbols send the main code, then the
// repeat-length code and its extra bits. Short and medium symbols send the main code, then raw
// distance bits. Slot symbols send the main code, the length extra bits, the slot code, and then
// the distance bits, split when the low table applies. Any other symbol sends its main code only.
void WriteSymbols(BitWriter& out, std::span<const CodedSymbol> symbols, const MainLayout& layout,
                  const SideTables& side) {
  ForEachWithTable(symbols, layout.threshold, [&](const CodedSymbol& s, bool tableA) {
    const Table& main = tableA ? layout.a : layout.b;
    out.Write(main.codes[s.main], main.lengths[s.main]);
    if (HasRepLength(s)) {
      out.Write(side.rep.codes[s.repLength], side.rep.lengths[s.repLength]);
      out.Write(s.lengthExtra, s.lengthBits);
    } else if (s.main >= kSymShortFirst && s.main < kSymLongFirst) {
      out.Write(s.distanceExtra, s.distanceBits);
    } else if (IsSlotCoded(s)) {
      out.Write(s.lengthExtra, s.lengthBits);
      out.Write(side.slot.codes[s.slot], side.slot.lengths[s.slot]);
      if (UsesLowTable(s, side.lowTable)) {
        // The top bits go out raw, and the low four bits go through the low table.
        out.Write(s.distanceExtra >> kLowDistanceBits, s.distanceBits - kLowDistanceBits);
        const unsigned low = s.distanceExtra & 15;
        out.Write(side.low.codes[low], side.low.lengths[low]);
      } else {
        out.Write(s.distanceExtra, s.distanceBits);
      }
    }
  });
}

// Everything written before the two-table flag is the same for every layout, which is why
// MainLayout::bits does not count it.
void WriteHeader(BitWriter& out, size_t count, const MainLayout& layout, const SideTables& side) {
  out.Write(0, 1);
  out.Write(uint32_t(count), kSymbolCountBits);
  out.Write(side.lowTable ? 1 : 0, 1);
  if (side.lowTable) {
    out.Write(side.lowWidth, kLowWidthBits);
    for (uint8_t length : side.low.lengths) out.Write(length, side.lowWidth);
  }
  // This comparison is the only sign of a two-table layout, so PriceTwoTables must never be given
  // kNoThreshold.
  const bool twoTables = layout.threshold != kNoThreshold;
  out.Write(twoTables ? 1 : 0, 1);
  const auto writePre = [&] {
    for (uint8_t length : layout.pre.lengths) out.Write(length, kPreLengthBits);
  };
  if (twoTables) {
    out.Write(layout.threshold, kThresholdBits);
    writePre();
    WriteRunItems(out, layout.itemsA, layout.pre.lengths, layout.pre.codes);
    WriteRunItems(out, layout.itemsB, layout.pre.lengths, layout.pre.codes);
    WriteDeltaLengths(out, side.rep.lengths);
    WriteDeltaLengths(out, side.slot.lengths);
  } else if (layout.delta) {
    out.Write(1, 1);
    WriteDeltaLengths(out, layout.a.lengths);
    WriteDeltaLengths(out, side.rep.lengths);
    WriteDeltaLengths(out, side.slot.lengths);
  } else {
    out.Write(0, 1);
    writePre();
    WriteRunItems(out, layout.itemsA, layout.pre.lengths, layout.pre.codes);
    WriteRunItems(out, layout.itemsRep, layout.pre.lengths, layout.pre.codes);
    WriteRunItems(out, layout.itemsSlot, layout.pre.lengths, layout.pre.codes);
  }
}

}  // namespace

// The checks run in a fixed order. Replay needs a previous repeat match, which is what makes
// lastRepLength nonzero. A distance found in the history but too short for MinRepeatLength falls
// through to the length rules. Length 2 beyond kMaxShortDistance and length 3 beyond
// kMaxMediumDistance give kNone. Any other length goes out as a long match.
MatchCoding FormOf(const SymbolHistory& history, uint32_t length, uint32_t distance) {
  if (history.lastRepLength != 0 && length == history.lastRepLength && distance == history.lastRepDistance)
    return {MatchForm::kReplay, 0};
  const auto& reps = history.reps;
  const auto repeat = std::find(reps.begin(), reps.end(), distance);
  if (repeat != reps.end() && length >= MinRepeatLength(distance))
    return {MatchForm::kRepeat, unsigned(repeat - reps.begin())};
  if (length == 2) return {distance <= kMaxShortDistance ? MatchForm::kShort : MatchForm::kNone, 0};
  if (length == 3) return {distance <= kMaxMediumDistance ? MatchForm::kMedium : MatchForm::kNone, 0};
  return {MatchForm::kLong, 0};
}

// Only a repeat match replaces the replay pair, and a replay leaves it unchanged. Every form
// pushes its distance into the history and sets lastDistance.
void ApplyMatch(SymbolHistory& history, MatchCoding coding, uint32_t length, uint32_t distance) {
  if (coding.form == MatchForm::kRepeat) {
    history.lastRepLength = length;
    history.lastRepDistance = distance;
  }
  PushDistance(history.reps, distance);
  history.lastDistance = distance;
}

// In a first pricing, every flagged literal is counted as 257. Each flagged literal then takes 257
// when its own byte got no code in that pricing, or when 257's code is strictly shorter. On a tie
// it keeps the byte, so 257 at 5 bits against 'e' at 4 keeps 'e'.
void ChooseLastDistanceBytes(std::span<CodedSymbol> symbols) {
  std::array<uint32_t, kMainSymbols> counts{};
  bool any = false;
  for (const CodedSymbol& s : symbols) {
    ++counts[s.lastDistanceByte ? kSymLastDistanceByte : s.main];
    any = any || s.lastDistanceByte;
  }
  if (!any) return;
  const std::vector<uint8_t> lengths = LimitedCodeLengths(counts, kMaxCodeBits);
  for (CodedSymbol& s : symbols) {
    if (!s.lastDistanceByte) continue;
    const bool shorter = lengths[s.literal] == 0 || lengths[kSymLastDistanceByte] < lengths[s.literal];
    s.main = shorter ? uint16_t(kSymLastDistanceByte) : s.literal;
  }
}

// A token with distance 0 is a run of token.length literals. A match that EncodeMatch rejects also
// becomes literals, and all of those literals see the same history, because nothing updates it
// between them.
void AppendSymbols(const Token& token, const uint8_t* data, size_t pos, const DistanceSlots& slots,
                   SymbolHistory& history, std::vector<CodedSymbol>& symbols) {
  if (token.distance != 0) {
    CodedSymbol match;
    if (EncodeMatch(token.length, token.distance, slots, history, match)) {
      symbols.push_back(match);
      return;
    }
  }
  for (uint32_t i = 0; i < token.length; ++i) symbols.push_back(Literal(data, pos + i, history));
}

// The order of steps matters. The 257 choice rewrites main symbols, so it must come before the
// counts. Build's repeat-length and slot tables feed every layout's price. A two-table layout
// replaces the one-table baseline only when it is strictly cheaper.
void WriteHuffmanBlock(BitWriter& out, std::span<CodedSymbol> symbols, unsigned level) {
  if (level >= 3) ChooseLastDistanceBytes(symbols);
  SideTables side;
  side.Build(symbols);
  MainLayout best = PriceOneTable(symbols, side);
  for (unsigned threshold : ThresholdsFor(level)) {
    MainLayout candidate = PriceTwoTables(symbols, side, threshold);
    if (candidate.bits < best.bits) best = std::move(candidate);
  }
  WriteHeader(out, symbols.size(), best, side);
  WriteSymbols(out, symbols, best, side);
}

}  // namespace kvr::lzenc
