// The PPM context model shared by the method-6 decoder and encoder: contexts and symbol states in the
// PpmHeap, the binary and SEE probability tables, the model start, and the per-symbol steps that do
// not depend on the direction of coding (which symbol was found, how the statistics change). The
// coder picks the symbol or escape; the model applies it. Damaged streams cannot make it touch
// memory outside the heap: every followed reference is checked and a failure is recorded instead.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/ppm/ppm_heap.h"
#include "codec/ppm/ppm_tables.h"

namespace kvr::ppm {

// Context record (one unit): numStats, flags, summFreq, stats, suffix; a binary context keeps its
// single state at the summFreq field.
inline constexpr uint32_t kCtxNumStats = 0;
inline constexpr uint32_t kCtxFlags = 1;
inline constexpr uint32_t kCtxSummFreq = 2;
inline constexpr uint32_t kCtxOneState = 2;
inline constexpr uint32_t kCtxStats = 4;
inline constexpr uint32_t kCtxSuffix = 8;
// State record: symbol, freq, successor.
inline constexpr uint32_t kStateSize = 6;
inline constexpr uint32_t kStateSuccessor = 2;

inline constexpr uint8_t kFlagRescaled = 0x04;
inline constexpr uint8_t kFlagHighSymbol = 0x08;  // one of the context's symbols is 0x40 or above
inline constexpr uint8_t kFlagHighLead = 0x10;    // the symbol leading into the context is 0x40 or above
inline constexpr uint8_t kHighSymbol = 0x40;

inline constexpr uint32_t kMaxFreq = 124;
inline constexpr uint32_t kBinaryFreqLimit = 196;
inline constexpr uint32_t kBinaryScaleBits = 14;
inline constexpr uint32_t kBinaryScale = 1u << kBinaryScaleBits;
inline constexpr uint32_t kSeePeriodBits = 7;
inline constexpr int kMaxOrder = 255;
inline constexpr int kMinNewModelOrder = 2;

// Context fields.
inline uint8_t NumStats(const uint8_t* c) { return c[kCtxNumStats]; }
inline uint8_t Flags(const uint8_t* c) { return c[kCtxFlags]; }
inline uint16_t SummFreq(const uint8_t* c) { return Load16(c + kCtxSummFreq); }
inline void SetSummFreq(uint8_t* c, uint32_t v) { Store16(c + kCtxSummFreq, uint16_t(v)); }
inline uint32_t StatsRef(const uint8_t* c) { return Load32(c + kCtxStats); }
inline uint32_t Suffix(const uint8_t* c) { return Load32(c + kCtxSuffix); }
inline uint8_t* OneState(uint8_t* c) { return c + kCtxOneState; }
// State fields.
inline uint8_t Symbol(const uint8_t* s) { return s[0]; }
inline uint8_t Freq(const uint8_t* s) { return s[1]; }
inline void SetFreq(uint8_t* s, uint32_t v) { s[1] = uint8_t(v); }
inline uint32_t Successor(const uint8_t* s) { return Load32(s + kStateSuccessor); }
inline void SetSuccessor(uint8_t* s, uint32_t v) { Store32(s + kStateSuccessor, v); }
inline void SwapStates(uint8_t* a, uint8_t* b) {
  uint8_t t[kStateSize];
  std::memcpy(t, a, kStateSize);
  std::memcpy(a, b, kStateSize);
  std::memcpy(b, t, kStateSize);
}

struct SeeContext {
  uint16_t summ = 0;
  uint8_t shift = 0;
  uint8_t count = 0;
};

// What the rare paths of the model did since it was created; tests use it to prove they ran.
struct ModelEvents {
  uint32_t restarts = 0;  // memory or text area exhausted
  uint32_t rescales = 0;
};

class PpmModel {
 public:
  PpmModel();

  PpmHeap heap;

  // order >= 2 builds a new model in the heap; order 0 or 1 continues the one the heap holds with
  // cleared masks. False when that can't be done (no root fits, no model to continue).
  bool StartModel(int order);
  // A model lives in the heap and can be continued.
  bool HasModel() const { return hasModel_; }
  // Forgets the model after a failure, so that only a new model can follow.
  void Discard() { hasModel_ = false; }
  // A followed reference or a count was found damaged (the model and the heap share one flag).
  bool Failed() const { return heap.Failed(); }
  int MaxOrder() const { return maxOrder_; }
  const ModelEvents& Events() const { return events_; }

  // ---- Per-symbol steps. A symbol step begins with BeginSymbol() and ends with EndSymbol(). ----
  // The steps that follow references take the heap's span (heap.Span()); a coding loop that holds it
  // in a local keeps it in registers. Each has a form that fetches it for callers that don't.

  uint8_t* BeginSymbol(HeapSpan h) {
    minContext_ = maxContext_;
    return Context(h, minContext_);
  }
  uint8_t* BeginSymbol() { return BeginSymbol(heap.Span()); }
  // The states of a context with numStats >= 1, checked against the heap.
  uint8_t* StatesOf(HeapSpan h, const uint8_t* ctx) {
    const uint32_t ref = StatsRef(ctx);
    return h.Holds(ref, (uint32_t(NumStats(ctx)) + 1) * kStateSize) ? h.base + ref : Fail();
  }
  uint8_t* StatesOf(const uint8_t* ctx) { return StatesOf(heap.Span(), ctx); }

  // Binary context: the probability (of 2^14) that its one symbol comes next.
  uint16_t* BinaryProbability(HeapSpan h, uint8_t* ctx) {
    const uint8_t* suffix = Context(h, Suffix(ctx));
    // The suffix's states field, or its one state's successor when it is binary too, share a place.
    // States: an escape continues in the suffix, and the update after a found symbol searches it.
    // Successor: the symbol leads there from the suffix, which makes it the suffix of the context
    // the symbol leads to from here, read when the next symbol starts. Fetch either now (the hint
    // reads nothing outside the heap).
    static_assert(kCtxStats == kCtxOneState + kStateSuccessor);
    h.Prefetch(StatsRef(suffix));
    uint32_t col = uint32_t(kModelTables.suffixColumn[NumStats(suffix)]) + prevSuccess_ + Flags(ctx);
    col = (col & 0xFF) + (runLength_ < 0 ? 32 : 0);
    const uint32_t row = kModelTables.quant[(Freq(OneState(ctx)) - 1) & 0xFF];
    return &binSumm_[row][col & (kBinColumns - 1)];
  }
  uint16_t* BinaryProbability(uint8_t* ctx) { return BinaryProbability(heap.Span(), ctx); }
  void BinaryFound(uint8_t* ctx, uint16_t* bs) {
    uint8_t* st = OneState(ctx);
    foundState_ = st;
    SetFreq(st, Freq(st) + uint32_t(Freq(st) < kBinaryFreqLimit));  // no branch: the limit is met at random
    *bs = uint16_t(*bs - ((*bs + 32u) >> 7) + 128u);
    ++runLength_;
    prevSuccess_ = 1;
  }
  void BinaryEscape(uint8_t* ctx, uint16_t* bs) {
    *bs = uint16_t(*bs - ((*bs + 32u) >> 7));
    initEsc_ = kExpEscape[*bs >> 10];
    charMask_[Symbol(OneState(ctx))] = escCount_;
    prevSuccess_ = 0;
    numMasked_ = 0;
    foundState_ = nullptr;
  }

  // First context (numStats n >= 1, total `scale` = summFreq): the first state was found.
  void FirstFoundTop(uint8_t* ctx, uint8_t* s, uint32_t scale) {
    const uint32_t hi = Freq(s);
    prevSuccess_ = 2 * hi >= scale ? 1 : 0;
    foundState_ = s;
    SetFreq(s, hi + 4);
    SetSummFreq(ctx, SummFreq(ctx) + 4u);
    runLength_ += prevSuccess_;
    if (hi + 4 > kMaxFreq) Rescale();
  }
  // A later state s (not the first) was found.
  void FirstFoundLater(uint8_t* ctx, uint8_t* s) {
    prevSuccess_ = 0;
    foundState_ = s;
    SetFreq(s, Freq(s) + 4u);
    SetSummFreq(ctx, SummFreq(ctx) + 4u);
    if (Freq(s) > Freq(s - kStateSize)) {
      SwapStates(s, s - kStateSize);
      foundState_ = s - kStateSize;
      if (Freq(foundState_) > kMaxFreq) Rescale();
    }
  }
  // No state matched: every symbol of the context is masked.
  void FirstEscape(const uint8_t* states, uint32_t n) {
    prevSuccess_ = 0;
    numMasked_ = uint8_t(n);
    for (uint32_t k = 0; k <= n; ++k) charMask_[Symbol(states + k * kStateSize)] = escCount_;
    foundState_ = nullptr;
  }

  // After an escape: moves to the next shorter context that has unmasked symbols. Null when the escape
  // leaves the root (or the model fails).
  uint8_t* NextMaskedContext(HeapSpan h) {
    for (int steps = 0; steps <= kMaxOrder; ++steps) {
      ++orderFall_;
      uint8_t* ctx = Context(h, minContext_);
      minContext_ = Suffix(ctx);
      if (minContext_ == 0) return nullptr;
      ctx = Context(h, minContext_);
      if (NumStats(ctx) != numMasked_) {
        // The estimator reads the suffix first; have the states on their way meanwhile.
        h.Prefetch(StatsRef(ctx));
        return ctx;
      }
    }
    return Fail(), nullptr;
  }
  uint8_t* NextMaskedContext() { return NextMaskedContext(heap.Span()); }

  // Masked context: the escape estimator and its escape frequency.
  SeeContext* ChooseSee(HeapSpan h, const uint8_t* ctx, uint32_t& escapeFreq) {
    const uint32_t n = NumStats(ctx);
    if (n == 255) {
      escapeFreq = 1;
      return &dummySee_;
    }
    const uint8_t* suffix = Context(h, Suffix(ctx));
    uint32_t col = Flags(ctx) + (SummFreq(ctx) > 11 * (n + 1) ? 1u : 0u) +
                   (2 * n < uint32_t(NumStats(suffix)) + numMasked_ ? 2u : 0u);
    SeeContext* see = &see_[kModelTables.quant[n + 2] - 3][col & (kSeeColumns - 1)];
    const uint32_t r = uint32_t(see->summ) >> see->shift;
    see->summ = uint16_t(see->summ - r);
    escapeFreq = r != 0 ? r : 1;
    return see;
  }
  SeeContext* ChooseSee(const uint8_t* ctx, uint32_t& escapeFreq) { return ChooseSee(heap.Span(), ctx, escapeFreq); }
  // Room for the unmasked states of the largest context, and one more slot that a walk may write.
  static constexpr uint32_t kCollectSlots = 257;
  // Collects the first n - numMasked unmasked states of a masked context in array order; returns
  // their number (0 when the context holds fewer than it should, which only a damaged model does).
  // Whether a state is masked follows no pattern a branch predictor could learn, so the walk has no
  // branch on it: every state is written to the next free slot, which only an unmasked one keeps.
  uint32_t CollectUnmasked(HeapSpan h, uint8_t* ctx, uint8_t* (&ps)[kCollectSlots], uint32_t& hiSum) {
    const uint32_t n = NumStats(ctx);
    uint8_t* s = StatesOf(h, ctx);
    if (n <= numMasked_) return Fail(), 0;
    const uint32_t want = n - numMasked_;
    const uint8_t esc = escCount_;
    uint32_t got = 0;
    uint32_t sum = 0;
    for (uint32_t k = 0; k <= n; ++k, s += kStateSize) {
      ps[got] = s;
      const uint32_t take = charMask_[Symbol(s)] != esc ? 1u : 0u;
      sum += Freq(s) & (0u - take);
      got += take;
    }
    if (got > want) {  // more unmasked states than expected: only the first ones take part
      got = want;
      sum = 0;
      for (uint32_t k = 0; k < want; ++k) sum += Freq(ps[k]);
    }
    hiSum = sum;
    if (got != want) return Fail(), 0;
    return got;
  }
  uint32_t CollectUnmasked(uint8_t* ctx, uint8_t* (&ps)[kCollectSlots], uint32_t& hiSum) {
    return CollectUnmasked(heap.Span(), ctx, ps, hiSum);
  }
  void MaskedFound(uint8_t* ctx, uint8_t* p, SeeContext* see) {
    if (see->shift < kSeePeriodBits && --see->count == 0) {
      see->summ = uint16_t(see->summ * 2u);
      see->count = uint8_t(3u << see->shift);
      ++see->shift;
    }
    foundState_ = p;
    SetFreq(p, Freq(p) + 4u);
    SetSummFreq(ctx, SummFreq(ctx) + 4u);
    if (Freq(p) > kMaxFreq) Rescale();
    ++escCount_;
    runLength_ = initRunLength_;
  }
  void MaskedEscape(const uint8_t* ctx, uint8_t* const* ps, uint32_t count, SeeContext* see, uint32_t scale) {
    numMasked_ = NumStats(ctx);
    for (uint32_t k = 0; k < count; ++k) charMask_[Symbol(ps[k])] = escCount_;
    see->summ = uint16_t(see->summ + scale);
  }

  bool SymbolFound() const { return foundState_ != nullptr; }
  // Learns from the symbol found and returns it; a failure shows in Failed() afterwards.
  uint8_t LearnSymbol() {
    const uint8_t symbol = Symbol(foundState_);
    if (orderFall_ == 0 && Successor(foundState_) >= heap.UnitsStart()) {
      maxContext_ = Successor(foundState_);
    } else {
      UpdateModel();
      if (escCount_ == 0) ClearMask();
    }
    return symbol;
  }
  // Learns from the symbol found; returns it, or -2 when the model has failed.
  int EndSymbol() {
    const int symbol = LearnSymbol();
    return Failed() ? kFailedSymbol : symbol;
  }
  static constexpr int kFailedSymbol = -2;

  // Checked access to a context record.
  uint8_t* Context(uint32_t ref) { return Context(heap.Span(), ref); }
  uint8_t* Context(HeapSpan h, uint32_t ref) { return h.Holds(ref, kUnitSize) ? h.base + ref : Fail(); }

  // For tests.
  uint16_t BinSumm(unsigned row, unsigned col) const { return binSumm_[row][col]; }
  const SeeContext& See(unsigned row, unsigned col) const { return see_[row][col]; }
  uint32_t MinContextRef() const { return minContext_; }
  uint32_t MaxContextRef() const { return maxContext_; }
  int OrderFall() const { return orderFall_; }
  uint8_t EscCount() const { return escCount_; }
  uint8_t* FoundState() { return foundState_; }

 private:
  // Records the failure; returns the scratch record to read and write until the symbol ends.
  [[gnu::cold, gnu::noinline]] uint8_t* Fail();
  void ClearMask() {
    std::memset(charMask_, 0, sizeof charMask_);
    escCount_ = 1;
  }
  void ResetTables();
  bool BuildRoot();
  void Restart();
  void Rescale();
  void BecomeBinary(uint8_t* ctx, const uint8_t* st, uint32_t n, uint32_t escFreq);
  void UpdateModel();
  bool AddSymbolTo(HeapSpan h, uint8_t* pc, uint32_t ns, uint32_t s0, uint8_t fSymbol, uint32_t fFreq,
                   uint32_t successor);
  uint8_t* StepDownState(uint8_t* pc, uint8_t sym);
  uint32_t CreateSuccessors(bool skip, uint8_t* p, uint32_t pcRef);
  uint32_t BuildBinaryChain(HeapSpan h, uint8_t* const* ps, uint32_t numPs, const uint8_t* pc,
                            uint32_t pcRef, uint8_t sym, uint32_t upBranch);
  uint32_t ReduceOrder(uint8_t* p, uint32_t pcRef);
  // The state of `symbol` in a context with several symbols; null (and a failure) when missing.
  uint8_t* FindState(HeapSpan h, const uint8_t* ctx, uint8_t symbol);
  uint32_t RefOf(const uint8_t* p) const { return uint32_t(p - heap.Base()); }

  bool hasModel_ = false;
  int maxOrder_ = 0;
  uint32_t minContext_ = 0;
  uint32_t maxContext_ = 0;
  uint8_t* foundState_ = nullptr;
  int orderFall_ = 0;
  int runLength_ = 0;
  int initRunLength_ = 0;
  uint16_t initEsc_ = 0;
  uint8_t numMasked_ = 0;
  uint8_t prevSuccess_ = 0;
  uint8_t escCount_ = 0;
  uint8_t charMask_[256] = {};
  uint16_t binSumm_[kModelTables.quant[kQuantEntries - 1] + 1][kBinColumns] = {};  // rows past 24: damage only
  SeeContext see_[kSeeRows][kSeeColumns];
  SeeContext dummySee_;
  ModelEvents events_;
  // Stands in for records behind a bad reference while the failing symbol ends.
  alignas(4) uint8_t scratch_[256 * kStateSize + kUnitSize] = {};
};

}  // namespace kvr::ppm
