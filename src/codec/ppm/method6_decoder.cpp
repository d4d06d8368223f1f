// Entry set-up, chunked output and the symbol loop of method 6. Each step reports a Status; the entry
// turns a failed one into ERR_CRC (or ERR_NO_MEMORY) in one place.
#include "codec/ppm/method6_decoder.h"

#include "codec/filter_header.h"

namespace kvr {
namespace {

using namespace ppm;

constexpr uint32_t kOrderBits = 8;
constexpr uint32_t kMemoryBits = 10;

}  // namespace

Method6Decoder::Method6Decoder(DecoderHost& host)
    : host_(host), input_(host), path_(host, filters_), coder_(input_) {}

bool Method6Decoder::AllocateParts() {
  if (allocated_) return true;
  allocated_ = input_.Allocate() && filters_.Allocate() && chunk_.Allocate(kChunkBytes) &&
               filtered_.Allocate(kChunkBytes);
  if (!allocated_) host_.SetErrorCode(ERR_NO_MEMORY);
  return allocated_;
}

Method6Decoder::Status Method6Decoder::SetUpModel() {
  coder_.Start();
  const bool continueModel = coder_.DecodeBits(1) == 1;
  uint32_t order = 0;
  uint32_t memory = 0;
  if (!continueModel) {
    order = coder_.DecodeBits(kOrderBits);
    memory = coder_.DecodeBits(kMemoryBits);
  }
  if (coder_.Failed()) return Status::kFailed;
  if (started_ && continueModel) return model_.HasModel() ? Status::kOk : Status::kFailed;
  started_ = true;
  const bool replaced = model_.heap.Base() == nullptr || model_.heap.Size() != memory << 20;
  if (replaced) model_.Discard();
  if (!model_.heap.Allocate(memory)) return Status::kNoMemory;
  return model_.StartModel(int(order)) ? Status::kOk : Status::kFailed;
}

void Method6Decoder::DecodeEntry(const DecodeParameters& parameters) {
  if (!AllocateParts()) return;
  input_.StartEntry();
  filters_.Clear();
  if (parameters.filterHeader != 0) ReadFilterHeader(input_, host_, filters_);
  EntryCounters& counters = host_.Counters();
  int64_t remaining = int64_t(counters.unpackedSize);
  Status status = host_.GetErrorCode() == ERR_NONE ? SetUpModel() : Status::kOk;
  while (status == Status::kOk && remaining > 0 && host_.GetErrorCode() == ERR_NONE) {
    const uint32_t n = remaining > int64_t(kChunkBytes) ? kChunkBytes : uint32_t(remaining);
    status = DecodeChunk(chunk_.Data(), n);
    if (status != Status::kOk) break;
    path_.WriteBlock(chunk_.Data(), filtered_.Data(), n);
    counters.done += n;
    counters.lastStep = n;
    host_.ReportProgress();
    remaining -= n;
  }
  // Reading past the packed data is one more sign of a damaged stream; like every failure inside
  // the model it ends the entry as a CRC error.
  if (status == Status::kNoMemory) {
    host_.SetErrorCode(ERR_NO_MEMORY);
  } else if (status == Status::kFailed) {
    model_.Discard();
    host_.SetErrorCode(ERR_CRC);
  } else if (host_.GetErrorCode() == ERR_BAD_DATA) {
    host_.SetErrorCode(ERR_CRC);
  }
}

// One escape step: the next context with unmasked symbols, and the symbol or escape there. 0 when
// the step was coded; -1 when the escape left the root; kFailedSymbol.
int Method6Decoder::DecodeMasked(PpmRangeDecoder& coder, HeapSpan h) {
  PpmModel& m = model_;
  uint8_t* ctx = m.NextMaskedContext(h);
  if (ctx == nullptr) return m.Failed() ? PpmModel::kFailedSymbol : -1;
  uint32_t escFreq = 0;
  SeeContext* see = m.ChooseSee(h, ctx, escFreq);
  uint8_t* ps[PpmModel::kCollectSlots];
  uint32_t hiSum = 0;
  const uint32_t num = m.CollectUnmasked(h, ctx, ps, hiSum);
  if (num == 0) return PpmModel::kFailedSymbol;
  const uint32_t scale = escFreq + hiSum;
  coder.ScaleRange(scale);
  if (coder.Below(hiSum)) {
    uint32_t k = 0;
    uint32_t sum = Freq(ps[0]);
    while (!coder.Below(sum)) sum += Freq(ps[++k]);
    coder.Narrow(sum - Freq(ps[k]), sum);
    m.MaskedFound(ctx, ps[k], see);
  } else {
    coder.Narrow(hiSum, scale);
    m.MaskedEscape(ctx, ps, num, see, scale);
  }
  return 0;
}

// The context a found symbol leads to is fetched from memory while the symbol is still being
// coded: when the model sits at its longest order, that is where the next symbol starts.
int Method6Decoder::DecodeSymbol(PpmRangeDecoder& coder, HeapSpan h) {
  PpmModel& m = model_;
  uint8_t* ctx = m.BeginSymbol(h);
  const uint32_t n = NumStats(ctx);
  if (n != 0) {
    // An escape or the update after this symbol starts at the suffix: fetch it alongside the states.
    h.Prefetch(Suffix(ctx));
    uint8_t* s = m.StatesOf(h, ctx);
    h.Prefetch(Successor(s));
    const uint32_t scale = SummFreq(ctx);
    coder.ScaleRange(scale);
    uint32_t hi = Freq(s);
    if (coder.Below(hi)) {
      coder.Narrow(0, hi);
      m.FirstFoundTop(ctx, s, scale);
    } else {
      uint8_t* const states = s;
      uint32_t i = 1;
      for (; i <= n; ++i) {
        s += kStateSize;
        hi += Freq(s);
        if (coder.Below(hi)) break;
      }
      if (i <= n) {
        h.Prefetch(Successor(s));
        coder.Narrow(hi - Freq(s), hi);
        m.FirstFoundLater(ctx, s);
      } else {
        coder.Narrow(hi, scale);
        m.FirstEscape(states, n);
      }
    }
  } else {
    h.Prefetch(Successor(OneState(ctx)));
    uint16_t* bs = m.BinaryProbability(h, ctx);
    coder.ScaleRangeShift(kBinaryScaleBits);
    if (coder.Below(*bs)) {
      coder.Narrow(0, *bs);
      m.BinaryFound(ctx, bs);
    } else {
      coder.Narrow(*bs, kBinaryScale);
      m.BinaryEscape(ctx, bs);
    }
  }
  while (!m.SymbolFound()) {
    coder.Normalize();
    if (m.Failed() || coder.Failed()) return PpmModel::kFailedSymbol;
    const int masked = DecodeMasked(coder, h);
    if (masked != 0) return masked;
  }
  const int symbol = m.LearnSymbol();  // the chunk loop checks for failures
  coder.Normalize();
  return symbol;
}

Method6Decoder::Status Method6Decoder::DecodeChunk(uint8_t* out, uint32_t count) {
  PpmRangeDecoder coder = coder_;
  const PpmModel& m = model_;
  const HeapSpan h = model_.heap.Span();  // fixed while a model lives
  Status status = Status::kOk;
  for (uint32_t i = 0; i < count; ++i) {
    const int symbol = DecodeSymbol(coder, h);
    if (symbol < -1 || (int(m.Failed()) | int(coder.Failed())) != 0) {
      status = Status::kFailed;
      break;
    }
    out[i] = uint8_t(symbol);
  }
  coder_ = coder;
  return status;
}

}  // namespace kvr
