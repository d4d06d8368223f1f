// Model arithmetic, symbol coding and prices of method 7. Every model use is in the order the decoder
// makes it: match flag, repeat flag, repeat choice or length, slot, direct bits, low distance bits.
#include "archiver/lz/range_lz_coder.h"

#include <cmath>

namespace kvr::lzenc {

namespace {

// Flag counts start at 8 each and grow by 8 per coded bit. Once the new total would pass 1023,
// both counts halve, so a flag total never exceeds 1023.
constexpr uint32_t kFlagIncrement = 8;
constexpr uint32_t kFlagLimit = 1023;
// Literal nibble models halve above a total of 511. Bank 0 adds 1 per symbol and bank 1 adds 2
// (see ResetModels).
constexpr uint32_t kLiteralLimit = 511;
// One model codes the high nibble, and 16 more code the low nibble, one for each high-nibble
// value.
constexpr uint32_t kNibbleModels = 17;
constexpr uint32_t kContexts = 256;
constexpr uint32_t kSlotCount = 50;
// Only the lowest four extra bits of a distance are modelled. Any bits above them go out as
// equiprobable direct bits.
constexpr uint32_t kLowBits = 4;
// Lengths from 257 up are coded as 257 and then as length - 257 in 14 direct bits, so the largest
// is 257 + 16383 = 16640.
constexpr uint32_t kEscapeBits = 14;
constexpr uint32_t kEscapeLength = 257;

// Row r covers lengths from kRowBase[r] up to just below the next base, and its extra model has
// one symbol per length. Rows 0 and 1 are the single lengths 2 and 3, and row 8 covers 130..257.
constexpr uint32_t kRowCount = 9;
constexpr uint32_t kRowBase[kRowCount] = {2, 3, 4, 6, 10, 18, 34, 66, 130};
constexpr uint32_t kRowExtraSymbols[kRowCount] = {0, 0, 2, 4, 8, 16, 32, 64, 128};
constexpr uint32_t kRowExtraIncrement[kRowCount] = {0, 0, 1, 1, 2, 2, 2, 4, 4};
constexpr uint32_t kRowExtraLimit = 255;

constexpr uint32_t kKindLiteral = 0;
constexpr uint32_t kKindMatch = 1;
constexpr uint32_t kKindRepeat = 2;
constexpr uint32_t kKindOneByte = 3;
constexpr unsigned kChoiceOneByte = 4;
constexpr unsigned kChoiceReplay = 5;

// The table is indexed by model totals, which the limits of at most 1023 keep below this size.
constexpr uint32_t kLogEntries = 4096;

// 16 * log2(x), rounded; prices are differences of two entries.
const std::array<uint32_t, kLogEntries> kLog = [] {
  std::array<uint32_t, kLogEntries> t{};
  // kLog[0] stays 0, but no count reaches it: frequencies start at 1 or more, and halving rounds
  // up.
  for (uint32_t x = 1; x < kLogEntries; ++x) t[x] = uint32_t(std::lround(std::log2(double(x)) * (1 << kPriceBits)));
  return t;
}();

// Gives -log2(count / total) in sixteenths of a bit. For example, PriceOf(8, 16) = 64 - 48 = 16,
// which is one bit.
uint32_t PriceOf(uint32_t count, uint32_t total) { return kLog[total] - kLog[count]; }

// Scans down from the top row to the first base not above the length, so the length must be at
// least 2. For length 20, bases 130, 66 and 34 are passed and row 5 (base 18) is returned.
unsigned RowOf(uint32_t length) {
  unsigned row = kRowCount - 1;
  while (kRowBase[row] > length) --row;
  return row;
}

}  // namespace

// Slot 49 has 23 bits and base 3 << 23, so its largest stored value is 33554431, one below
// kRlzMaxDistance.
uint32_t RlzSlotBits(unsigned slot) { return slot < 4 ? 0 : slot / 2 - 1; }

uint32_t RlzSlotBase(unsigned slot) {
  if (slot < 4) return slot;
  // Slots 2k and 2k + 1 share the width k - 1 and start at 2^k and 3 * 2^(k - 1).
  const uint32_t k = slot / 2;
  return (slot & 1) ? 3u << (k - 1) : 1u << k;
}

// `top` is the index of the highest set bit, and the bit just under it picks the odd slot of the
// pair. For stored 100 (1100100), top is 6 and the next bit is 1, giving slot 13 with base 96 and
// 5 bits.
unsigned RlzSlotOf(uint32_t stored) {
  if (stored < 4) return stored;
  const unsigned top = 31 - unsigned(__builtin_clz(stored));
  return 2 * top + ((stored >> (top - 1)) & 1);
}

void CountedModel::Reset(unsigned symbols, uint32_t increment, uint32_t limit) {
  freq_.assign(symbols, uint16_t(increment));
  increment_ = uint16_t(increment);
  limit_ = uint16_t(limit);
  total_ = symbols * increment;
}

// The start is the sum of the frequencies below the symbol. The model adapts only after coding, so
// it is in the state the decoder's model is in when it decodes the same symbol.
void CountedModel::Encode(RangeEncoder& coder, unsigned symbol) {
  uint32_t start = 0;
  for (unsigned s = 0; s < symbol; ++s) start += freq_[s];
  coder.Encode(start, freq_[symbol], total_);
  freq_[symbol] = uint16_t(freq_[symbol] + increment_);
  total_ += increment_;
  if (total_ <= limit_) return;
  total_ = 0;
  for (uint16_t& f : freq_) {
    // f - f / 2 rounds up, so no frequency falls to zero and every symbol stays codable.
    f = uint16_t(f - f / 2);
    total_ += f;
  }
}

uint32_t CountedModel::Price(unsigned symbol) const { return PriceOf(freq_[symbol], total_); }

// Bit 0 takes [0, count[0]) and bit 1 takes [count[0], total). The halving test uses the total
// after the increment.
void FlagModel::Encode(RangeEncoder& coder, unsigned bit) {
  const uint32_t total = count[0] + count[1];
  coder.Encode(bit ? count[0] : 0, count[bit], total);
  count[bit] += kFlagIncrement;
  if (total + kFlagIncrement > kFlagLimit) {
    count[0] -= count[0] / 2;
    count[1] -= count[1] / 2;
  }
}

uint32_t FlagModel::Price(unsigned bit) const { return PriceOf(count[bit], count[0] + count[1]); }

// Each of the four previous-step kinds has its own row model. Only rows 2-8 have extra models,
// stored at index row - 2.
void RangeLzCoder::LengthCoder::Reset() {
  for (unsigned kind = 0; kind < 4; ++kind) {
    rows[kind].Reset(kRowCount, 8, 1023);
    for (unsigned row = 2; row < kRowCount; ++row)
      extra[kind][row - 2].Reset(kRowExtraSymbols[row], kRowExtraIncrement[row], kRowExtraLimit);
  }
}

// For length 300, the row is 8, the extra symbol is 257 - 130 = 127, and the escape is 43, sent
// most significant bit first.
void RangeLzCoder::LengthCoder::Encode(RangeEncoder& rc, unsigned kind, uint32_t length) {
  const uint32_t coded = length >= kEscapeLength ? kEscapeLength : length;
  const unsigned row = RowOf(coded);
  rows[kind].Encode(rc, row);
  if (row >= 2) extra[kind][row - 2].Encode(rc, coded - kRowBase[row]);
  if (coded != kEscapeLength) return;
  const uint32_t escape = length - kEscapeLength;
  for (unsigned i = kEscapeBits; i-- > 0;) rc.Encode((escape >> i) & 1, 1, 2);
}

uint32_t RangeLzCoder::LengthCoder::Price(unsigned kind, uint32_t length) const {
  const uint32_t coded = length >= kEscapeLength ? kEscapeLength : length;
  const unsigned row = RowOf(coded);
  uint32_t price = rows[kind].Price(row);
  if (row >= 2) price += extra[kind][row - 2].Price(coded - kRowBase[row]);
  // Each escape bit is coded at probability 1/2, so it costs exactly 16.
  if (coded == kEscapeLength) price += kEscapeBits << kPriceBits;
  return price;
}

// 2 × 256 × 17 = 8704 literal models.
RangeLzCoder::RangeLzCoder() : literals_(2 * kContexts * kNibbleModels) { ResetModels(); }

void RangeLzCoder::ResetModels() {
  for (size_t i = 0; i < literals_.size(); ++i)
    literals_[i].Reset(16, i < kContexts * kNibbleModels ? 1 : 2, kLiteralLimit);
  for (FlagModel& m : isMatch_) m = FlagModel{};
  for (FlagModel& m : isRep_) m = FlagModel{};
  for (CountedModel& m : slots_) m.Reset(kSlotCount, 4, 1023);
  lowBits_.Reset(16, 4, 1023);
  matchLength_.Reset();
  repLength_.Reset();
  for (CountedModel& m : repIndex_) m.Reset(6, 4, 1023);
}

size_t RangeLzCoder::LiteralBase(const StepContext& ctx) {
  // Bank 0 serves a literal that follows a literal, and bank 1 a literal after any copy. The
  // context byte then picks 17 models inside the bank.
  const size_t bank = ctx.kind == kKindLiteral ? 0 : 1;
  return (bank * kContexts + ctx.context) * kNibbleModels;
}

uint32_t RangeLzCoder::LengthOf(const StepContext& ctx, RlzOp op, uint32_t length) {
  switch (op) {
    case RlzOp::kLiteral:
    case RlzOp::kOneByte: return 1;
    // A replay reproduces the last repeat's length, so the `length` argument is not used.
    case RlzOp::kReplay: return ctx.lastRepLength;
    default: return length;
  }
}

void RangeLzCoder::Apply(StepContext& ctx, const uint8_t* at, RlzOp op, uint32_t length, uint32_t distance) {
  uint32_t kind = kKindRepeat;
  switch (op) {
    case RlzOp::kLiteral: kind = kKindLiteral; break;
    case RlzOp::kOneByte: kind = kKindOneByte; break;
    case RlzOp::kMatch:
      // A new match is pushed to the front, and the oldest repeat distance drops out.
      ctx.repeats = {distance - 1, ctx.repeats[0], ctx.repeats[1], ctx.repeats[2]};
      ctx.distance = distance;
      kind = kKindMatch;
      break;
    case RlzOp::kReplay: ctx.distance = ctx.lastRepStored + 1; break;
    default: {
      const unsigned index = unsigned(op) - unsigned(RlzOp::kRepeat0);
      const uint32_t stored = ctx.repeats[index];
      // Moves the used entry to the front and shifts the ones before it down. For {a, b, c, d} and
      // kRepeat2, the result is {c, a, b, d}.
      for (unsigned i = index; i > 0; --i) ctx.repeats[i] = ctx.repeats[i - 1];
      ctx.repeats[0] = stored;
      ctx.lastRepLength = length;
      ctx.lastRepStored = stored;
      ctx.distance = stored + 1;
    }
  }
  const uint32_t produced = LengthOf(ctx, op, length);
  // After a copy the context is the byte that follows the copied string at its source.
  ctx.context = kind == kKindLiteral ? at[0] : at[int64_t(produced) - int64_t(ctx.distance)];
  // MatchIndex and RepIndex read both kinds, so the shift must follow every step.
  ctx.prevKind = ctx.kind;
  ctx.kind = kind;
  ctx.position += produced;
}

void RangeLzCoder::Code(RangeEncoder& rc, StepContext& ctx, const uint8_t* at, RlzOp op, uint32_t length,
                        uint32_t distance) {
  if (op == RlzOp::kLiteral) {
    isMatch_[MatchIndex(ctx)].Encode(rc, 0);
    CountedModel* models = literals_.data() + LiteralBase(ctx);
    // For byte 0x4A, models[0] codes 4 and models[5] codes 10.
    const unsigned high = at[0] >> 4;
    models[0].Encode(rc, high);
    models[1 + high].Encode(rc, at[0] & 15);
  } else {
    isMatch_[MatchIndex(ctx)].Encode(rc, 1);
    // A plain match takes 0. A repeat, one-byte repeat or replay takes 1, and repIndex_ then codes
    // choice 0-5.
    isRep_[RepIndex(ctx)].Encode(rc, op == RlzOp::kMatch ? 0 : 1);
    if (op == RlzOp::kMatch) {
      matchLength_.Encode(rc, ctx.kind, length);
      CodeDistance(rc, length, distance);
    } else if (op == RlzOp::kOneByte) {
      repIndex_[ctx.kind].Encode(rc, kChoiceOneByte);
    } else if (op == RlzOp::kReplay) {
      repIndex_[ctx.kind].Encode(rc, kChoiceReplay);
    } else {
      repIndex_[ctx.kind].Encode(rc, unsigned(op) - unsigned(RlzOp::kRepeat0));
      repLength_.Encode(rc, ctx.kind, length);
    }
  }
  // Apply runs last, because every model above is selected by the state before the step.
  Apply(ctx, at, op, length, distance);
}

void RangeLzCoder::CodeDistance(RangeEncoder& rc, uint32_t length, uint32_t distance) {
  const uint32_t stored = distance - 1;
  const unsigned slot = RlzSlotOf(stored);
  // Lengths 2, 3 and 4 use slot groups 0, 1 and 2, and anything longer uses group 3.
  slots_[(length < 5 ? length : 5) - 2].Encode(rc, slot);
  const uint32_t bits = RlzSlotBits(slot);
  const uint32_t extra = stored - RlzSlotBase(slot);
  const uint32_t direct = bits >= kLowBits ? bits - kLowBits : bits;
  const uint32_t directValue = bits >= kLowBits ? extra >> kLowBits : extra;
  // For stored 100: slot 13, 5 bits, extra 4. The high part is one direct bit (0), then lowBits_
  // codes 4.
  for (uint32_t i = direct; i-- > 0;) rc.Encode((directValue >> i) & 1, 1, 2);
  if (bits >= kLowBits) lowBits_.Encode(rc, extra & 15);
}

uint32_t RangeLzCoder::LiteralPrice(const StepContext& ctx, uint8_t byte) const {
  const CountedModel* models = literals_.data() + LiteralBase(ctx);
  // Prices add up in the same order as Code's model uses, so they follow the models as they adapt.
  return isMatch_[MatchIndex(ctx)].Price(0) + models[0].Price(byte >> 4) + models[1 + (byte >> 4)].Price(byte & 15);
}

uint32_t RangeLzCoder::MatchFlagPrice(const StepContext& ctx) const {
  return isMatch_[MatchIndex(ctx)].Price(1) + isRep_[RepIndex(ctx)].Price(0);
}

uint32_t RangeLzCoder::RepeatFlagPrice(const StepContext& ctx, unsigned choice) const {
  return isMatch_[MatchIndex(ctx)].Price(1) + isRep_[RepIndex(ctx)].Price(1) + repIndex_[ctx.kind].Price(choice);
}

uint32_t RangeLzCoder::MatchTailPrice(const StepContext& ctx, uint32_t length, uint32_t distance) const {
  const uint32_t stored = distance - 1;
  const unsigned slot = RlzSlotOf(stored);
  const uint32_t bits = RlzSlotBits(slot);
  uint32_t price = matchLength_.Price(ctx.kind, length) + slots_[(length < 5 ? length : 5) - 2].Price(slot);
  if (bits >= kLowBits) {
    // Bits above the low four are direct, at 16 each.
    price += ((bits - kLowBits) << kPriceBits) + lowBits_.Price((stored - RlzSlotBase(slot)) & 15);
  } else {
    price += bits << kPriceBits;
  }
  return price;
}

uint32_t RangeLzCoder::LengthPrice(bool repeat, unsigned kind, uint32_t length) const {
  return (repeat ? repLength_ : matchLength_).Price(kind, length);
}

uint32_t RangeLzCoder::RepeatLengthPrice(const StepContext& ctx, uint32_t length) const {
  return repLength_.Price(ctx.kind, length);
}

}  // namespace kvr::lzenc
