// Entry start and step loop of the range-coded LZ decoder. The order of model uses within a step is
// part of the format: the match flag, the repeat flag, the repeat index or the length, the slot, the
// direct bits, the low distance bits.
#include "codec/lz/range_lz_decoder.h"

#include "codec/filter_header.h"

namespace kvr {

using namespace rangelz;

namespace {

constexpr uint32_t kMinWindow = 1u << 15;

// Step kinds, which are also the state after the step.
constexpr uint32_t kLiteral = 0;
constexpr uint32_t kMatch = 1;
constexpr uint32_t kRepeat = 2;
constexpr uint32_t kOneByteRepeat = 3;

constexpr uint32_t kOneByteChoice = 4;
constexpr uint32_t kReplayChoice = 5;

constexpr uint32_t kLiteralLimit = 511;
constexpr Adaptation kAfterLiteral = {1, kLiteralLimit};
constexpr Adaptation kAfterMatch = {2, kLiteralLimit};
constexpr uint32_t kLimit1023 = 1023;
constexpr Adaptation kBy4 = {4, kLimit1023};
constexpr Adaptation kBy8 = {8, kLimit1023};
// Extra length models of rows 2 to 8; rows 7 and 8 start above their limit and rescale on their
// first uses, as the format has it.
constexpr uint32_t kExtraLimit = 255;
constexpr Adaptation kExtra[kExtraRows] = {{1, kExtraLimit}, {1, kExtraLimit}, {2, kExtraLimit}, {2, kExtraLimit},
                                           {2, kExtraLimit}, {4, kExtraLimit}, {4, kExtraLimit}};

constexpr uint32_t kRowBase[kLengthRows] = {2, 3, 4, 6, 10, 18, 34, 66, 130};
constexpr uint32_t kEscapeLength = 257;
constexpr uint32_t kEscapeBits = 14;

constexpr uint32_t kDirectSlots = 4;  // slots below this stand for their own value
constexpr uint32_t kLowBits = 4;      // distances with this many extra bits or more code the low 4 apart

// Slot tables: bits[k] = 0 below slot 4, else floor(k / 2) - 1; base[k + 1] = base[k] + 2^bits[k].
struct SlotTable {
  uint8_t bits[kSlots];
  uint32_t base[kSlots];
};

constexpr SlotTable MakeSlots() {
  SlotTable t{};
  uint32_t base = 0;
  for (uint32_t k = 0; k < kSlots; ++k) {
    t.bits[k] = uint8_t(k < kDirectSlots ? 0 : k / 2 - 1);
    t.base[k] = base;
    base += 1u << t.bits[k];
  }
  return t;
}
constexpr SlotTable kSlotTable = MakeSlots();

// The most steps decoded between two looks at the host's error code (a failed write or a read past
// the packed data); each step is bounded, so the delay is too.
constexpr uint32_t kStepsPerBatch = 256;

void ResetLengths(LengthModels& m) {
  for (uint32_t k = 0; k < kKinds; ++k) {
    m.row[k].Reset(kBy8.increment);
    m.extra2[k].Reset(kExtra[0].increment);
    m.extra3[k].Reset(kExtra[1].increment);
    m.extra4[k].Reset(kExtra[2].increment);
    m.extra5[k].Reset(kExtra[3].increment);
    m.extra6[k].Reset(kExtra[4].increment);
    m.extra7[k].Reset(kExtra[5].increment);
    m.extra8[k].Reset(kExtra[6].increment);
  }
}

}  // namespace

namespace rangelz {

void Models::Reset() {
  for (ByteModel& b : literalsAfterLiteral)
    for (FrequencyTable<16>& t : b.nibbles) t.Reset(kAfterLiteral.increment);
  for (ByteModel& b : literalsAfterMatch)
    for (FrequencyTable<16>& t : b.nibbles) t.Reset(kAfterMatch.increment);
  for (BinaryModel& m : isMatch) m.Reset();
  for (BinaryModel& m : isRep) m.Reset();
  for (FrequencyTable<kSlots>& t : slot) t.Reset(kBy4.increment);
  lowBits.Reset(kBy4.increment);
  ResetLengths(matchLength);
  ResetLengths(repLength);
  for (FrequencyTable<kRepeatChoices>& t : repIndex) t.Reset(kBy4.increment);
}

}  // namespace rangelz

RangeLzDecoder::RangeLzDecoder(DecoderHost& host)
    : host_(host), input_(host), path_(host, filters_), window_(path_), cursor_(input_) {}

bool RangeLzDecoder::AllocateParts() {
  if (allocated_) return true;
  allocated_ = input_.Allocate() && filters_.Allocate() && models_.Allocate(1);
  if (!allocated_) {
    host_.SetErrorCode(ERR_NO_MEMORY);
    return false;
  }
  models_[0].reciprocals.Fill();
  cursor_.SetReciprocals(models_[0].reciprocals);
  return true;
}

bool RangeLzDecoder::StartEntry(const DecodeParameters& parameters) {
  const bool solid = parameters.solid != 0 && used_;
  const uint32_t size = parameters.dictionaryBytes;
  if (size < kMinWindow || (size & (size - 1)) != 0) {
    host_.SetErrorCode(ERR_BAD_DATA);
    return false;
  }
  if (size != window_.Size()) {
    const ErrorCode allocated = window_.Allocate(size, solid);
    if (allocated != ERR_NONE) {
      host_.SetErrorCode(allocated);
      return false;
    }
  }
  used_ = true;
  input_.StartEntry();
  if (!solid) {
    window_.Reset();
    models_[0].Reset();
  }
  step_ = StepState{};
  filters_.Clear();
  if (parameters.filterHeader != 0) ReadFilterHeader(input_, host_, filters_);
  return true;
}

void RangeLzDecoder::DecodeEntry(const DecodeParameters& parameters) {
  if (!AllocateParts() || !StartEntry(parameters)) return;
  int64_t remaining = int64_t(host_.Counters().unpackedSize);
  progress_.Start(host_.Counters().unpackedSize);
  cursor_.Start();
  while (remaining > 0 && host_.GetErrorCode() == ERR_NONE) {
    progress_.Check(host_);
    // Within the budget neither the entry's end nor a progress report falls before a step.
    const int64_t untilReport = progress_.UntilReport();
    const int64_t produced = DecodeBatch(remaining < untilReport ? remaining : untilReport);
    if (produced < 0) {
      host_.SetErrorCode(ERR_BAD_DATA);
      break;
    }
    remaining -= produced;
#ifndef KVR_COMPACT_CODE
    window_.FlushPart();
#endif
  }
  // The output up to a bad step still goes out; the entry's CRC check then fails it.
  window_.Flush();
  progress_.Report(host_);
}

int64_t RangeLzDecoder::DecodeBatch(int64_t budget) {
  RangeCursor rc = cursor_;
  StepState s = step_;
  int64_t produced = 0;
  uint32_t steps = 0;
  do {
    const int64_t n = DecodeStep(rc, s);
    if (n < 0) {
      produced = -1;
      break;
    }
    produced += n;
    progress_.Add(uint64_t(n));
  } while (produced < budget && ++steps < kStepsPerBatch);
  cursor_ = rc;
  step_ = s;
  return produced;
}

int64_t RangeLzDecoder::DecodeStep(RangeCursor& rc, StepState& s) {
  Models& m = models_[0];
  uint32_t kind;
  uint32_t length = 1;
  const int isMatch = rc.DecodeBit(m.isMatch[(s.position & 3) + 4 * (s.state + kKinds * s.prevState)]);
  if (isMatch < 0) return -1;
  if (isMatch == 0) {
    const bool afterLiteral = s.state == kLiteral;
    ByteModel& bank = (afterLiteral ? m.literalsAfterLiteral : m.literalsAfterMatch)[s.prevByte];
    uint32_t byte;
    if (!rc.DecodeByte(bank, afterLiteral ? kAfterLiteral : kAfterMatch, byte)) return -1;
    window_.PutByte(uint8_t(byte));
    s.prevByte = byte;
    kind = kLiteral;
  } else {
    const int isRep = rc.DecodeBit(m.isRep[s.state + kKinds * s.prevState]);
    if (isRep < 0) return -1;
    if (isRep == 1) {
      uint32_t choice;
      if (!rc.DecodeSymbol(m.repIndex[s.state], kBy4, choice)) return -1;
      if (choice == kOneByteChoice) {
        kind = kOneByteRepeat;
      } else if (choice == kReplayChoice) {
        // Before any repeat match there is nothing to replay, and a length of 0 would make no progress.
        if (s.lastRepLength == 0) return -1;
        length = s.lastRepLength;
        s.distance = s.lastRepDistance + 1;
        kind = kRepeat;
      } else {
        if (!DecodeLength(rc, m.repLength, s.state, length)) return -1;
        const uint32_t stored = s.repeats[choice];
        for (uint32_t i = choice; i > 0; --i) s.repeats[i] = s.repeats[i - 1];
        s.repeats[0] = stored;
        s.lastRepLength = length;
        s.lastRepDistance = stored;
        s.distance = stored + 1;
        kind = kRepeat;
      }
    } else {
      uint32_t stored;
      if (!DecodeLength(rc, m.matchLength, s.state, length) || !DecodeDistance(rc, length, stored)) return -1;
      s.repeats[3] = s.repeats[2];
      s.repeats[2] = s.repeats[1];
      s.repeats[1] = s.repeats[0];
      s.repeats[0] = stored;
      s.distance = stored + 1;
      kind = kMatch;
    }
    if (!Copy(s, length)) return -1;
  }
  s.prevState = s.state;
  s.state = kind;
  s.position += length;
  // Most steps are literals, and their context is known from here on.
  (kind == kLiteral ? m.literalsAfterLiteral : m.literalsAfterMatch)[s.prevByte].Prefetch();
  return length;
}

bool RangeLzDecoder::DecodeLength(RangeCursor& rc, LengthModels& m, uint32_t kind, uint32_t& length) {
  uint32_t row, extra = 0;
  if (!rc.DecodeSymbol(m.row[kind], kBy8, row)) return false;
  bool ok = true;
  switch (row) {
    case 2: ok = rc.DecodeSymbol(m.extra2[kind], kExtra[0], extra); break;
    case 3: ok = rc.DecodeSymbol(m.extra3[kind], kExtra[1], extra); break;
    case 4: ok = rc.DecodeSymbol(m.extra4[kind], kExtra[2], extra); break;
    case 5: ok = rc.DecodeSymbol(m.extra5[kind], kExtra[3], extra); break;
    case 6: ok = rc.DecodeSymbol(m.extra6[kind], kExtra[4], extra); break;
    case 7: ok = rc.DecodeSymbol(m.extra7[kind], kExtra[5], extra); break;
    case 8: ok = rc.DecodeSymbol(m.extra8[kind], kExtra[6], extra); break;
    default: break;
  }
  if (!ok) return false;
  length = kRowBase[row] + extra;
  if (length != kEscapeLength) return true;
  uint32_t escape;
  if (!rc.DecodeDirect(kEscapeBits, escape)) return false;
  length += escape;
  return true;
}

bool RangeLzDecoder::DecodeDistance(RangeCursor& rc, uint32_t length, uint32_t& stored) {
  const uint32_t model = (length < 5 ? length : 5) - 2;
  uint32_t slot;
  if (!rc.DecodeSymbol(models_[0].slot[model], kBy4, slot)) return false;
  const uint32_t bits = kSlotTable.bits[slot];
  stored = kSlotTable.base[slot];
  uint32_t direct;
  if (bits < kLowBits) {
    if (!rc.DecodeDirect(bits, direct)) return false;
    stored += direct;
    return true;
  }
  uint32_t low;
  if (!rc.DecodeDirect(bits - kLowBits, direct) || !rc.DecodeSymbol(models_[0].lowBits, kBy4, low)) return false;
  stored += (direct << kLowBits) + low;
  return true;
}

bool RangeLzDecoder::Copy(StepState& s, uint32_t length) {
  // A distance beyond the window, or before the first byte decoded since the last non-solid start,
  // names bytes that this run never wrote.
  if (!window_.CanReach(s.distance)) return false;
  window_.CopyMatch(length, s.distance);
  // The context is the byte that follows the copied string at its source.
  s.prevByte = window_.Data()[(window_.WritePos() - s.distance) & (window_.Size() - 1)];
  return true;
}

}  // namespace kvr
