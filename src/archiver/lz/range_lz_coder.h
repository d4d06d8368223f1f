// The symbols of method 7 in encoding form: the adaptive models as the decoder keeps them, the step
// state that selects them (kinds of the last two steps, position, context byte, repeat distances), and
// prices in sixteenths of a bit read from the live models for the parser. Written from the format's
// description, apart from the decoder, so that each checks the other.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "archiver/lz/range_encoder.h"

namespace kvr::lzenc {

inline constexpr uint32_t kRlzMinLength = 2;
inline constexpr uint32_t kRlzMaxLength = 16640;          // 257 + 14 escape bits
inline constexpr uint32_t kRlzMaxDistance = 33554432;     // slot 49's largest stored value + 1
inline constexpr uint32_t kPriceBits = 4;                 // prices count 1/16 bits

// Adaptive frequencies: start at `increment`, grow by it per coded symbol, halved (rounding up) once
// the total passes `limit`.
class CountedModel {
 public:
  void Reset(unsigned symbols, uint32_t increment, uint32_t limit);
  void Encode(RangeEncoder& coder, unsigned symbol);
  uint32_t Price(unsigned symbol) const;

 private:
  uint32_t total_ = 0;
  uint16_t increment_ = 0;
  uint16_t limit_ = 0;
  std::vector<uint16_t> freq_;
};

struct FlagModel {
  uint32_t count[2] = {8, 8};
  void Encode(RangeEncoder& coder, unsigned bit);
  uint32_t Price(unsigned bit) const;
};

// The decoder's per-entry step state, advanced by every coded symbol.
struct StepContext {
  uint32_t kind = 0;      // of the last step: 0 literal, 1 match, 2 repeat, 3 one-byte repeat
  uint32_t prevKind = 0;  // of the step before
  uint32_t context = 0;   // previous byte for the next literal
  uint32_t position = 0;
  uint32_t distance = 1;  // last distance, for the one-byte repeat
  std::array<uint32_t, 4> repeats{};  // distance - 1
  uint32_t lastRepLength = 0;
  uint32_t lastRepStored = 0;
};

// The steps a stream can take. A repeat names the repeat distance it reuses; a replay repeats the
// last repeat match whole; a one-byte repeat copies one byte from the last distance.
enum class RlzOp : uint8_t { kLiteral, kMatch, kRepeat0, kRepeat1, kRepeat2, kRepeat3, kOneByte, kReplay };

class RangeLzCoder {
 public:
  RangeLzCoder();
  void ResetModels();

  // Codes one step at `at` (the next byte to produce, with the history before it readable) and
  // advances `ctx`. `length` counts for matches and repeats 0-3; `distance` (1 = the byte before) for
  // plain matches only.
  void Code(RangeEncoder& rc, StepContext& ctx, const uint8_t* at, RlzOp op, uint32_t length = 1,
            uint32_t distance = 0);
  // The step state after a step, without coding it.
  static void Apply(StepContext& ctx, const uint8_t* at, RlzOp op, uint32_t length, uint32_t distance);
  // Bytes a step produces.
  static uint32_t LengthOf(const StepContext& ctx, RlzOp op, uint32_t length);

  uint32_t LiteralPrice(const StepContext& ctx, uint8_t byte) const;
  // The price of choosing a plain match at all, before length and distance.
  uint32_t MatchFlagPrice(const StepContext& ctx) const;
  // The price of a repeat choice (0-3 repeats, 4 one-byte repeat, 5 replay), before any length.
  uint32_t RepeatFlagPrice(const StepContext& ctx, unsigned choice) const;
  uint32_t MatchTailPrice(const StepContext& ctx, uint32_t length, uint32_t distance) const;
  uint32_t RepeatLengthPrice(const StepContext& ctx, uint32_t length) const;
  // Parts of the prices above, for tables the parser fills once per block.
  uint32_t LengthPrice(bool repeat, unsigned kind, uint32_t length) const;
  uint32_t SlotPrice(unsigned lengthGroup, unsigned slot) const { return slots_[lengthGroup].Price(slot); }
  uint32_t LowBitsPrice(unsigned value) const { return lowBits_.Price(value); }

 private:
  struct LengthCoder {
    std::array<CountedModel, 4> rows;
    std::array<std::array<CountedModel, 7>, 4> extra;
    void Reset();
    void Encode(RangeEncoder& rc, unsigned kind, uint32_t length);
    uint32_t Price(unsigned kind, uint32_t length) const;
  };

  void CodeDistance(RangeEncoder& rc, uint32_t length, uint32_t distance);
  static unsigned MatchIndex(const StepContext& ctx) { return (ctx.position & 3) + 4 * (ctx.kind + 4 * ctx.prevKind); }
  static unsigned RepIndex(const StepContext& ctx) { return ctx.kind + 4 * ctx.prevKind; }
  static size_t LiteralBase(const StepContext& ctx);

  std::vector<CountedModel> literals_;  // 2 banks x 256 contexts x 17 nibble models
  std::array<FlagModel, 64> isMatch_;
  std::array<FlagModel, 16> isRep_;
  std::array<CountedModel, 4> slots_;
  CountedModel lowBits_;
  LengthCoder matchLength_;
  LengthCoder repLength_;
  std::array<CountedModel, 4> repIndex_;
};

// Slot of a stored distance (distance - 1) and the slot's extra bits and base.
unsigned RlzSlotOf(uint32_t stored);
uint32_t RlzSlotBits(unsigned slot);
uint32_t RlzSlotBase(unsigned slot);

}  // namespace kvr::lzenc
