// Greedy run-length items and the delta length code; both are cheap next to the symbols they describe.
#include "archiver/lz/table_encoding.h"

#include <algorithm>

namespace kvr::lzenc {

namespace {

constexpr unsigned kMaxRepeatRun = 6;
constexpr unsigned kMinLongZeroRun = 11;
constexpr unsigned kMaxLongZeroRun = 138;
constexpr unsigned kMinRun = 3;

// The delta code for a step from `previous` to `length`: code bits and their count.
struct DeltaCode {
  uint32_t bits;
  unsigned count;
};

// Step 0 costs 1 bit, +1 costs 2, -1 and +2 cost 4 each, and any other step costs 7: the prefix
// 111 followed by the new length in 4 bits. For example, previous 5 and length 9 give a step of 4,
// so the code is (0b111 << 4) | 9 over 7 bits.
DeltaCode DeltaCodeFor(unsigned previous, unsigned length) {
  const int step = int(length) - int(previous);
  switch (step) {
    case 0:
      return {0b0, 1};
    case 1:
      return {0b10, 2};
    case -1:
      return {0b1100, 4};
    case 2:
      return {0b1101, 4};
    default:
      return {(0b111u << 4) | length, 7};
  }
}

}  // namespace

unsigned RunItemExtraBits(unsigned symbol) {
  switch (symbol) {
    case kPreRepeat:
      return 2;
    case kPreShortZeros:
      return 3;
    case kPreLongZeros:
      return 7;
    default:
      return 0;
  }
}

// Each group of equal lengths is measured first, then split into items. A zero run of 140 becomes
// a long-zero item of 138 (extra 127), and the remaining 2 become literal zeros. A run of eight 7s
// becomes a literal 7, a repeat of 6 (extra 3) and a literal 7.
void AppendRunItems(std::span<const uint8_t> lengths, std::vector<RunItem>& items) {
  size_t i = 0;
  while (i < lengths.size()) {
    const uint8_t length = lengths[i];
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == length) ++run;
    i += run;
    if (length == 0) {
      // After this loop at most 10 zeros are left; 3..10 of them fit one short-zero item, whose
      // extra of 0..7 fits its 3 bits.
      while (run >= kMinLongZeroRun) {
        const size_t take = std::min<size_t>(run, kMaxLongZeroRun);
        items.push_back({uint8_t(kPreLongZeros), uint8_t(take - kMinLongZeroRun)});
        run -= take;
      }
      if (run >= kMinRun) {
        items.push_back({uint8_t(kPreShortZeros), uint8_t(run - kMinRun)});
        run = 0;
      }
    } else {
      // The first copy is sent as itself, so every repeat item follows a length inside the same
      // table.
      items.push_back({length, 0});
      --run;
      while (run >= kMinRun) {
        const size_t take = std::min<size_t>(run, kMaxRepeatRun);
        items.push_back({uint8_t(kPreRepeat), uint8_t(take - kMinRun)});
        run -= take;
      }
    }
    // Remainders shorter than kMinRun cost less as plain symbols.
    for (; run > 0; --run) items.push_back({length, 0});
  }
}

void CountRunItems(std::span<const RunItem> items, std::span<uint32_t> preCounts) {
  // Counts are added to, never cleared, and every symbol must index within preCounts.
  for (const RunItem& item : items) ++preCounts[item.symbol];
}

uint64_t RunItemBits(std::span<const RunItem> items, std::span<const uint8_t> preLengths) {
  uint64_t bits = 0;
  // Counts exactly the bits WriteRunItems writes for the same tables.
  for (const RunItem& item : items) bits += preLengths[item.symbol] + RunItemExtraBits(item.symbol);
  return bits;
}

void WriteRunItems(BitWriter& out, std::span<const RunItem> items, std::span<const uint8_t> preLengths,
                   std::span<const uint32_t> preCodes) {
  for (const RunItem& item : items) {
    out.Write(preCodes[item.symbol], preLengths[item.symbol]);
    out.Write(item.extra, RunItemExtraBits(item.symbol));
  }
}

uint64_t DeltaLengthBits(std::span<const uint8_t> lengths) {
  if (lengths.empty()) return 0;
  // The first length takes 4 bits; each later one adds its delta code's count, matching
  // WriteDeltaLengths.
  uint64_t bits = 4;
  for (size_t i = 1; i < lengths.size(); ++i) bits += DeltaCodeFor(lengths[i - 1], lengths[i]).count;
  return bits;
}

void WriteDeltaLengths(BitWriter& out, std::span<const uint8_t> lengths) {
  if (lengths.empty()) return;
  out.Write(lengths[0], 4);
  for (size_t i = 1; i < lengths.size(); ++i) {
    const DeltaCode code = DeltaCodeFor(lengths[i - 1], lengths[i]);
    out.Write(code.bits, code.count);
  }
}

}  // namespace kvr::lzenc
