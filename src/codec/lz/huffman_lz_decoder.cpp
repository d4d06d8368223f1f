// Entry start, block headers and the symbol loop of the Huffman LZ decoder.
#include "codec/lz/huffman_lz_decoder.h"

#include "codec/filter_header.h"

namespace kvr {

using namespace lz;

namespace {

constexpr uint32_t kTableBits = HuffmanTable::kMaxCodeBits;
static_assert(kTableBits == kMaxCodeBits);

// The most bits one symbol can take: a long match code with the escape length, a slot code, and the
// widest slot's extra bits as high bits and a low distance code (74).
constexpr uint32_t kLongestSymbolBits =
    kMaxCodeBits + kEscapeBits + kMaxCodeBits + (DistanceSlots::kMaxBits - kLowDistanceBits) + kMaxCodeBits;
// The bits the fast loop keeps free before each symbol, with room to spare.
constexpr uint32_t kFastSymbolBits = 96;
static_assert(kLongestSymbolBits <= kFastSymbolBits);
// A fast loop symbol that starts before this bit cannot arrive at the refill word.
constexpr uint32_t kFastBitLimit = BitInput::kRefillBit - kFastSymbolBits;
static_assert(kFastBitLimit + kLongestSymbolBits <= BitInput::kRefillBit);
// BitCursor looks at words up to two past the refill word; they lie in the kept tail of the buffer.
static_assert((size_t(BitInput::kRefillWord) + 2) * 4 + 4 <= BitInput::kBufferBytes);

// The window as the fast loop sees it: the write position in a register, and no wrap. A match
// that would cross the window's end goes to OutputWindow::CopyMatch() and ends the loop.
class FastOutput {
 public:
  explicit FastOutput(OutputWindow& window)
      : window_(window),
        data_(window.Data()),
        size_(window.Size()),
        pos_(window.WritePos()),
        historyBase_(window.History() - window.WritePos()) {}

  uint32_t Pos() const { return pos_; }
  void SetPos(uint32_t pos) { pos_ = pos; }
  bool LeftFastPath() const { return handedBack_; }
  // Bytes of a match that went to OutputWindow::CopyMatch(), not counted in Pos().
  uint32_t HandedBackBytes() const { return handedBackBytes_; }
  bool CanReach(uint32_t distance) const {
    return distance != 0 && distance <= historyBase_ + pos_ && distance <= size_;
  }
  void CopyMatch(uint32_t length, uint32_t distance) {
    if (distance <= pos_ && length < size_ - pos_) {
      CopyWithin(data_ + pos_, length, distance);
      pos_ += length;
      return;
    }
    HandBack();
    handedBackBytes_ = length;
    window_.CopyMatch(length, distance);
  }
  // Stores the write position in the window, once.
  void HandBack() {
    if (!handedBack_) window_.MoveWritePos(pos_);
    handedBack_ = true;
  }

 private:
  OutputWindow& window_;
  uint8_t* const data_;
  const uint32_t size_;
  uint32_t pos_;
  const uint64_t historyBase_;  // history before window position 0 of this pass
  bool handedBack_ = false;
  uint32_t handedBackBytes_ = 0;
};

}  // namespace

HuffmanLzDecoder::HuffmanLzDecoder(DecoderHost& host)
    : host_(host), input_(host), path_(host, filters_), window_(path_), modelled_(input_, host) {}

ErrorCode HuffmanLzDecoder::AllocateParts() {
  if (allocated_) return ERR_NONE;
  allocated_ = input_.Allocate() && filters_.Allocate() && modelled_.Init() == ERR_NONE &&
               preTable_.Create(kPreSymbols, kMaxPreCodeBits) && mainA_.Create(kMainSymbols, kTableBits) &&
               mainB_.Create(kMainSymbols, kTableBits) && repeatLength_.Create(kRepLengthSymbols, kTableBits) &&
               distanceSlot_.Create(DistanceSlots::kTableSymbols, kTableBits) &&
               lowDistance_.Create(kLowSymbols, kTableBits);
  return allocated_ ? ERR_NONE : ERR_NO_MEMORY;
}

ErrorCode HuffmanLzDecoder::StartEntry(const DecodeParameters& parameters) {
  const bool solid = parameters.solid != 0 && used_;
  used_ = true;
  input_.StartEntry();
  const uint32_t size = parameters.dictionaryBytes;
  if (size < kMinWindow || (size & (size - 1)) != 0) return ERR_BAD_DATA;
  if (size != window_.Size()) {
    const ErrorCode allocated = window_.Allocate(size, solid);
    if (allocated != ERR_NONE) return allocated;
  }
  slots_ = &DistanceSlotsFor(window_.Size());
  symbolsLeft_ = 0;
  if (!solid) window_.Reset();
  for (uint32_t& r : repeats_) r = 0;
  lastRepLength_ = 0;
  lastRepDistance_ = 0;
  lastDistance_ = 0;
  filters_.Clear();
  if (parameters.filterHeader != 0) ReadFilterHeader(input_, host_, filters_);
  return ERR_NONE;
}

// The one place where this decoder stores its status in the host; the bit reader and the range
// decoder store what they find at a refill themselves, and the loop stops on any stored error.
void HuffmanLzDecoder::DecodeEntry(const DecodeParameters& parameters) {
  ErrorCode status = AllocateParts();
  if (status == ERR_NONE) status = StartEntry(parameters);
  const bool started = status == ERR_NONE;
  if (started) status = DecodeSymbols();
  if (status != ERR_NONE) host_.SetErrorCode(status);
  if (!started) return;
  // After invalid data the window holds nothing worth handing on.
  if (host_.GetErrorCode() != ERR_BAD_DATA) window_.Flush();
  progress_.Report(host_);
}

ErrorCode HuffmanLzDecoder::DecodeSymbols() {
  int64_t remaining = int64_t(host_.Counters().unpackedSize);
  progress_.Start(host_.Counters().unpackedSize);
  while (remaining > 0 && host_.GetErrorCode() == ERR_NONE) {
    const int64_t fast = DecodeFast(remaining);
    if (fast < 0) return ERR_BAD_DATA;
    if (fast > 0) continue;
    // Here a symbol may meet a refill, a wrap, a report or a header: one at a time, with every test.
    progress_.Check(host_);
    if (symbolsLeft_ == 0) {
      bool modelled = false;
      const ErrorCode header = ReadBlockHeader(remaining, modelled);
      if (header != ERR_NONE) return header;
      if (modelled) continue;
    }
    const int64_t produced = DecodeSymbol(input_, window_);
    if (produced < 0) return ERR_BAD_DATA;
    remaining -= produced;
    progress_.Add(uint64_t(produced));
  }
  return ERR_NONE;
}

ErrorCode HuffmanLzDecoder::ReadBlockHeader(int64_t& remaining, bool& modelled) {
  modelled = input_.ReadBits(1) == 1;
  if (modelled) return DecodeModelledBlock(remaining);
  const uint32_t count = input_.ReadBits(kSymbolCountBits);
  symbolsLeft_ = count != 0 ? count : uint64_t(1) << 32;  // 0: the tables serve to the end of the entry
  return ReadHuffmanTables() ? ERR_NONE : ERR_BAD_DATA;
}

ErrorCode HuffmanLzDecoder::DecodeModelledBlock(int64_t& remaining) {
  ModelledBlockHeader header;
  header.wide = input_.ReadBits(1) == 1;
  header.initialPredictor = input_.ReadBits(kModelledPredictorBits);
  header.filterChannels = input_.ReadBits(kModelledChannelBits) + 1;
  header.modelChannels = input_.ReadBits(kModelledChannelBits) + 1;
  const uint32_t length = input_.ReadBits(kModelledLengthBits);
  // The encoder ends a modelled block at the window's end; one that runs past it is damaged.
  if (length > window_.SpaceToEnd()) return ERR_BAD_DATA;
  // Whatever ends a modelled block early, or goes wrong in its raw tail, leaves the window damaged.
  const ErrorCode block = modelled_.DecodeBlock(window_.WriteCursor(), length, header);
  if (block != ERR_NONE || host_.GetErrorCode() != ERR_NONE) return ERR_BAD_DATA;
  remaining -= length;
  progress_.Add(length);
  window_.Advance(length);
  return ERR_NONE;
}

bool HuffmanLzDecoder::ReadHuffmanTables() {
  lowBits_ = input_.ReadBits(1) == 1;
  if (lowBits_ && !ReadLengthsFixedWidth(input_, lowDistance_)) return false;
  twoMain_ = input_.ReadBits(1) == 1;
  previousSymbol_ = 0;  // the block's first symbol is decoded with table A
  if (twoMain_) {
    threshold_ = input_.ReadBits(kThresholdBits);
    return ReadPreTable(input_, preTable_) && ReadLengthsWithPreTable(input_, preTable_, mainA_) &&
           ReadLengthsWithPreTable(input_, preTable_, mainB_) && ReadLengthsDelta(input_, repeatLength_) &&
           ReadLengthsDelta(input_, distanceSlot_);
  }
  if (input_.ReadBits(1) == 0) {
    return ReadPreTable(input_, preTable_) && ReadLengthsWithPreTable(input_, preTable_, mainA_) &&
           ReadLengthsWithPreTable(input_, preTable_, repeatLength_) &&
           ReadLengthsWithPreTable(input_, preTable_, distanceSlot_);
  }
  return ReadLengthsDelta(input_, mainA_) && ReadLengthsDelta(input_, repeatLength_) &&
         ReadLengthsDelta(input_, distanceSlot_);
}

int64_t HuffmanLzDecoder::DecodeFast(int64_t& remaining) {
  const int64_t untilReport = progress_.UntilReport();
  if (symbolsLeft_ == 0 || untilReport <= 0 || input_.Position() >= kFastBitLimit) return 0;
  const uint32_t start = window_.WritePos();
  // Stopping one byte short of the window's end lets a literal never wrap.
  int64_t room = int64_t(window_.Size()) - 1 - int64_t(start);
  if (remaining < room) room = remaining;
  if (untilReport < room) room = untilReport;
  if (room <= 0) return 0;
  const uint32_t end = start + uint32_t(room);
  // Literals work on locals only: a byte store may alias any member, which would force reloads.
  uint8_t* const data = window_.Data();
  const HuffmanTable::View tableA = mainA_.GetView();
  const HuffmanTable::View tableB = mainB_.GetView();
  const uint32_t threshold = twoMain_ ? threshold_ : UINT32_MAX;
  FastOutput out(window_);
  BitCursor bits(input_.Buffer(), input_.Position());
  uint32_t pos = start;
  uint64_t symbolsLeft = symbolsLeft_;
  uint32_t previous = previousSymbol_;
  bool valid = true;
  do {
    const uint32_t symbol = (previous > threshold ? tableB : tableA).Decode(bits);
    --symbolsLeft;
    previous = symbol;
    if (symbol < kSymReplayRepeat) {
      data[pos++] = uint8_t(symbol);
      continue;
    }
    out.SetPos(pos);
    BitCursor in = bits;  // a copy, so that `bits` never has its address taken
    valid = CarryOut(symbol, in, out) >= 0;
    bits = in;
    pos = out.Pos();
    if (!valid || out.LeftFastPath()) break;
  } while (pos < end && bits.Position() < kFastBitLimit && symbolsLeft != 0);
  symbolsLeft_ = symbolsLeft;
  previousSymbol_ = previous;
  input_.Resume(bits.Position());
  out.SetPos(pos);
  out.HandBack();
  // Every symbol's bytes advanced the position, except a match that went to the window itself.
  const int64_t produced = int64_t(pos - start) + out.HandedBackBytes();
  remaining -= produced;
  progress_.Add(uint64_t(produced));
  return valid ? 1 : -1;
}

template <typename Bits, typename Out>
int64_t HuffmanLzDecoder::DecodeSymbol(Bits& in, Out& out) {
  const HuffmanTable& table = twoMain_ && previousSymbol_ > threshold_ ? mainB_ : mainA_;
  const uint32_t symbol = table.Decode(in);
  --symbolsLeft_;
  previousSymbol_ = symbol;
  if (symbol < kSymReplayRepeat) {
    out.PutByte(uint8_t(symbol));
    return 1;
  }
  return CarryOut(symbol, in, out);
}

template <typename Bits, typename Out>
int64_t HuffmanLzDecoder::CarryOut(uint32_t symbol, Bits& in, Out& out) {
  if (symbol == kSymReplayRepeat) return Match(out, lastRepLength_, lastRepDistance_);
  if (symbol == kSymLastDistanceByte) {
    // Only a damaged stream asks for it before the entry's first match.
    if (!out.CanReach(lastDistance_)) return -1;
    out.CopyMatch(1, lastDistance_);
    return 1;
  }
  if (symbol < kSymShortFirst) {
    const uint32_t distance = repeats_[symbol - kSymRepeatFirst];
    lastRepDistance_ = distance;
    lastRepLength_ = ReadRepeatLength(in, distance);
    return Match(out, lastRepLength_, distance);
  }
  if (symbol < kSymMediumFirst) {
    const uint32_t k = symbol - kSymShortFirst;
    return Match(out, 2, kShortBase[k] + in.ReadBits(kShortBits[k]) + 1);
  }
  if (symbol < kSymLongFirst) {
    const uint32_t k = symbol - kSymMediumFirst;
    return Match(out, 3, MediumBase(k) + in.ReadBits(MediumBits(k)) + 1);
  }
  uint32_t length;
  if (symbol == kSymLongEscape) {
    length = kEscapeBase + in.ReadBits(kEscapeBits);
  } else {
    const uint32_t index = symbol - kSymLongFirst;
    length = kLengthBase[index] + in.ReadBits(kLengthExtra[index]) + kLongLengthBias;
  }
  const uint32_t distance = ReadSlotDistance(in);
  if (distance == 0) return -1;
  return Match(out, length, distance);
}

template <typename Bits>
uint32_t HuffmanLzDecoder::ReadRepeatLength(Bits& in, uint32_t distance) {
  const uint32_t index = repeatLength_.Decode(in);
  if (index == kLengthEscape) return kEscapeBase + in.ReadBits(kEscapeBits);
  const uint32_t length = kLengthBase[index] + in.ReadBits(kLengthExtra[index]) + kRepLengthBias;
  return distance > kRepFarDistance ? length + 1 : length;
}

// 0 for a slot that the window's slot table does not allow.
template <typename Bits>
uint32_t HuffmanLzDecoder::ReadSlotDistance(Bits& in) {
  const uint32_t slot = distanceSlot_.Decode(in);
  if (slot >= slots_->slotCount) return 0;
  const uint32_t base = slots_->base[slot];
  const uint32_t bits = slots_->bits[slot];
  if (lowBits_ && bits >= kLowDistanceBits) {
    const uint32_t high = in.ReadBits(bits - kLowDistanceBits) << kLowDistanceBits;
    return base + high + lowDistance_.Decode(in) + 1;
  }
  return base + in.ReadBits(bits) + 1;
}

template <typename Out>
int64_t HuffmanLzDecoder::Match(Out& out, uint32_t length, uint32_t distance) {
  repeats_[3] = repeats_[2];
  repeats_[2] = repeats_[1];
  repeats_[1] = repeats_[0];
  repeats_[0] = distance;
  lastDistance_ = distance;
  if (length == 0) return 0;
  if (!out.CanReach(distance)) return -1;
  out.CopyMatch(length, distance);
  return length;
}

}  // namespace kvr
