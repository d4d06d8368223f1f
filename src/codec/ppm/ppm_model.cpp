// Model start, restart, rescaling and the update after each symbol: new symbols in the contexts that
// escaped, contexts for the next position built lazily from the text area, and order reduction.
#include "codec/ppm/ppm_model.h"

namespace kvr::ppm {
namespace {

constexpr uint32_t kRootUnits = 128;  // 256 states
constexpr uint32_t kMaxRunLengthOrder = 12;
constexpr uint32_t kInheritFreqLimit = 31;    // a found symbol this frequent updates no suffix
constexpr uint32_t kSuffixFreqLimit = 115;    // suffix states stop growing here
constexpr uint32_t kBinarySuffixLimit = 32;   // ... and binary ones here
constexpr uint32_t kCreateBinaryLimit = 24;
constexpr uint32_t kDoubledFreqLimit = 30;
constexpr uint32_t kGrownBinaryFreq = 120;
constexpr uint32_t kRescaleOneStateLimit = 41;
constexpr uint32_t kMaxPathStates = 256;

}  // namespace

PpmModel::PpmModel() {
  dummySee_.shift = kSeePeriodBits;
  ResetTables();
}

uint8_t* PpmModel::Fail() {
  failed_ = true;
  std::memset(scratch_, 0, sizeof scratch_);
  return scratch_;
}

void PpmModel::ResetTables() {
  const uint8_t* q = kModelTables.quant;
  unsigned i = 0;
  for (unsigned m = 0; m < kBinRows; ++m) {
    while (q[i] == m) ++i;
    for (unsigned k = 0; k < 8; ++k) {
      const uint16_t value = uint16_t(kBinaryScale - kInitBinEsc[k] / (i + 1));
      for (unsigned col = k; col < kBinColumns; col += 8) binSumm_[m][col] = value;
    }
  }
  i = 0;
  for (unsigned m = 0; m < kSeeRows; ++m) {
    while (q[i + 3] == m + 3) ++i;
    for (SeeContext& see : see_[m]) see = SeeContext{uint16_t((2 * i + 5) << 3), 3, 7};
  }
}

bool PpmModel::BuildRoot() {
  const uint32_t root = heap.AllocContext();
  const uint32_t stats = root != 0 ? heap.AllocUnits(kRootUnits) : 0;
  if (stats == 0 || !heap.Holds(root, kUnitSize) || !heap.Holds(stats, kRootUnits * kUnitSize)) return false;
  uint8_t* c = heap.Base() + root;
  c[kCtxNumStats] = 255;
  c[kCtxFlags] = 0;
  SetSummFreq(c, 257);
  Store32(c + kCtxStats, stats);
  Store32(c + kCtxSuffix, 0);
  uint8_t* s = heap.Base() + stats;
  for (uint32_t i = 0; i < 256; ++i, s += kStateSize) {
    s[0] = uint8_t(i);
    s[1] = 1;
    SetSuccessor(s, 0);
  }
  maxContext_ = minContext_ = root;
  return true;
}

bool PpmModel::StartModel(int order) {
  ClearMask();
  failed_ = false;
  if (order < kMinNewModelOrder) {
    if (!hasModel_) return false;
    minContext_ = maxContext_;
    int depth = 0;
    for (uint32_t c = maxContext_; depth <= kMaxOrder; ++depth) {
      c = Suffix(Context(c));
      if (c == 0) break;
    }
    if (Failed() || depth > kMaxOrder) return false;
    orderFall_ = maxOrder_ - depth;
    return true;
  }
  maxOrder_ = order;
  orderFall_ = order;
  heap.Init();
  initRunLength_ = runLength_ = -int(uint32_t(order) < kMaxRunLengthOrder ? uint32_t(order) : kMaxRunLengthOrder) - 1;
  prevSuccess_ = 0;
  foundState_ = nullptr;
  hasModel_ = BuildRoot();
  ResetTables();
  return hasModel_;
}

void PpmModel::Restart() {
  ++events_.restarts;
  StartModel(maxOrder_);
  escCount_ = 0;  // the masks are cleared when the current symbol ends
}

uint8_t* PpmModel::FindState(uint8_t* ctx, uint8_t symbol) {
  uint8_t* s = StatesOf(ctx);
  for (const uint8_t* const end = s + (uint32_t(NumStats(ctx)) + 1) * kStateSize; s != end; s += kStateSize)
    if (Symbol(s) == symbol) return s;
  Fail();
  return nullptr;
}

void PpmModel::Rescale() {
  ++events_.rescales;
  uint8_t* ctx = Context(minContext_);
  const uint32_t n = NumStats(ctx);
  uint8_t* st = StatesOf(ctx);
  const uintptr_t offset = uintptr_t(foundState_ - st);
  if (n == 0 || foundState_ < st || offset > n * kStateSize || offset % kStateSize != 0) {
    Fail();
    return;
  }
  for (uint8_t* s = foundState_; s != st; s -= kStateSize) SwapStates(s, s - kStateSize);
  SetFreq(st, Freq(st) + 4u);
  uint32_t summ = SummFreq(ctx) + 4u;
  uint32_t escFreq = summ - Freq(st);
  const uint32_t adder = orderFall_ != 0 ? 1 : 0;
  SetFreq(st, (Freq(st) + adder) >> 1);
  summ = Freq(st);
  for (uint32_t i = 1; i <= n; ++i) {
    uint8_t* s = st + i * kStateSize;
    escFreq -= Freq(s);
    const uint32_t f = (Freq(s) + adder) >> 1;
    SetFreq(s, f);
    summ += f;
    if (f <= Freq(s - kStateSize)) continue;
    uint8_t moved[kStateSize];
    std::memcpy(moved, s, kStateSize);
    uint8_t* to = s;
    do {
      std::memcpy(to, to - kStateSize, kStateSize);
      to -= kStateSize;
    } while (to != st && f > Freq(to - kStateSize));
    std::memcpy(to, moved, kStateSize);
  }
  if (Freq(st + n * kStateSize) == 0) {
    uint32_t z = 0;
    while (z < n && Freq(st + (n - z) * kStateSize) == 0) ++z;
    escFreq += z;
    const uint32_t left = n - z;
    ctx[kCtxNumStats] = uint8_t(left);
    if (left == 0) {
      BecomeBinary(ctx, st, n, escFreq);
      return;
    }
    Store32(ctx + kCtxStats, heap.ShrinkUnits(StatsRef(ctx), (n + 2) >> 1, (left + 2) >> 1));
    st = StatesOf(ctx);
    uint8_t flags = uint8_t(Flags(ctx) & ~kFlagHighSymbol);
    for (uint32_t i = 0; i <= left; ++i)
      if (Symbol(st + i * kStateSize) >= kHighSymbol) flags |= kFlagHighSymbol;
    ctx[kCtxFlags] = flags;
  }
  SetSummFreq(ctx, summ + escFreq - (escFreq >> 1));
  ctx[kCtxFlags] |= kFlagRescaled;
  foundState_ = st;
}

// The rescale left one state: the context turns binary and its array goes back to the heap.
void PpmModel::BecomeBinary(uint8_t* ctx, const uint8_t* st, uint32_t n, uint32_t escFreq) {
  if (escFreq == 0) {
    Fail();
    return;
  }
  uint8_t one[kStateSize];
  std::memcpy(one, st, kStateSize);
  uint32_t f = (2 * uint32_t(Freq(one)) + escFreq - 1) / escFreq;
  if (f > kRescaleOneStateLimit) f = kRescaleOneStateLimit;
  SetFreq(one, f);
  heap.FreeUnits(StatsRef(ctx), (n + 2) >> 1);
  ctx[kCtxFlags] = uint8_t((Flags(ctx) & kFlagHighLead) + (Symbol(one) >= kHighSymbol ? kFlagHighSymbol : 0));
  std::memcpy(OneState(ctx), one, kStateSize);
  foundState_ = OneState(ctx);
}

void PpmModel::UpdateModel() {
  uint8_t* fs = foundState_;
  const uint8_t fSymbol = Symbol(fs);
  const uint32_t fFreq = Freq(fs);
  uint32_t fSuccessor = Successor(fs);
  uint8_t* minCtx = Context(minContext_);
  uint8_t* p = nullptr;
  if (fFreq < kInheritFreqLimit && Suffix(minCtx) != 0) {
    uint8_t* pc = Context(Suffix(minCtx));
    if (NumStats(pc) != 0) {
      p = FindState(pc, fSymbol);
      if (p == nullptr) return;
      if (p != StatesOf(pc) && Freq(p) >= Freq(p - kStateSize)) {
        SwapStates(p, p - kStateSize);
        p -= kStateSize;
      }
      if (Freq(p) < kSuffixFreqLimit) {
        SetFreq(p, Freq(p) + 2u);
        SetSummFreq(pc, SummFreq(pc) + 2u);
      }
    } else {
      p = OneState(pc);
      if (Freq(p) < kBinarySuffixLimit) SetFreq(p, Freq(p) + 1u);
    }
  }
  if (orderFall_ == 0 && fSuccessor != 0) {
    const uint32_t next = CreateSuccessors(true, p, minContext_);
    if (next == 0) return Restart();
    SetSuccessor(fs, next);
    maxContext_ = next;
    return;
  }
  const uint32_t textPos = heap.TextPos();
  if (textPos >= heap.Size()) return void(Fail());
  heap.Base()[textPos] = fSymbol;
  heap.SetTextPos(textPos + 1);
  uint32_t successor = textPos + 1;
  if (successor >= heap.UnitsStart()) return Restart();
  if (fSuccessor == 0)
    fSuccessor = ReduceOrder(p, minContext_);
  else if (fSuccessor < heap.UnitsStart())
    fSuccessor = CreateSuccessors(false, p, minContext_);
  if (Failed()) return;
  if (fSuccessor == 0) return Restart();
  if (--orderFall_ == 0) {
    successor = fSuccessor;
    if (maxContext_ != minContext_) heap.SetTextPos(heap.TextPos() - 1);
  }
  const uint32_t ns = NumStats(minCtx);
  const uint32_t s0 = SummFreq(minCtx) - ns - fFreq;
  uint32_t pcRef = maxContext_;
  for (int steps = 0; pcRef != minContext_; ++steps) {
    uint8_t* pc = Context(pcRef);
    if (steps > kMaxOrder || Failed()) return void(Fail());
    heap.Prefetch(Suffix(pc));
    if (!AddSymbolTo(pc, ns, s0, fSymbol, fFreq, successor)) return Restart();
    pcRef = Suffix(pc);
  }
  maxContext_ = fSuccessor;
}

// Adds the symbol that was escaped from `pc` with a frequency inherited from where it was found.
// False when the heap has no room (the model restarts).
bool PpmModel::AddSymbolTo(uint8_t* pc, uint32_t ns, uint32_t s0, uint8_t fSymbol, uint32_t fFreq,
                           uint32_t successor) {
  const uint32_t m = NumStats(pc);
  if (m != 0) {
    if ((m & 1) != 0) {
      const uint32_t grown = heap.ExpandUnits(StatsRef(pc), (m + 1) >> 1);
      if (grown == 0) return false;
      Store32(pc + kCtxStats, grown);
    }
    if (3 * m + 1 < ns) SetSummFreq(pc, SummFreq(pc) + 1u);
  } else {
    const uint32_t a = heap.AllocUnits(1);  // a whole unit inside the heap, or 0
    if (a == 0) return false;
    uint8_t* s = heap.Base() + a;
    std::memcpy(s, OneState(pc), kStateSize);
    Store32(pc + kCtxStats, a);
    SetFreq(s, Freq(s) < kDoubledFreqLimit ? 2u * Freq(s) : kGrownBinaryFreq);
    SetSummFreq(pc, Freq(s) + initEsc_ + (ns > 2 ? 1u : 0u));
  }
  const uint32_t summ = SummFreq(pc);
  const uint32_t cf = 2 * fFreq * (summ + 6);
  const uint32_t sf = s0 + summ;
  uint32_t freq;
  if (cf < 6 * sf) {
    freq = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
    SetSummFreq(pc, summ + 4);
  } else {
    freq = 4 + (cf > 9 * sf ? 1 : 0) + (cf > 12 * sf ? 1 : 0) + (cf > 15 * sf ? 1 : 0);
    SetSummFreq(pc, summ + freq);
  }
  pc[kCtxNumStats] = uint8_t(m + 1);
  uint8_t* states = StatesOf(pc);
  uint8_t* s = states + (m + 1) * kStateSize;
  s[0] = fSymbol;
  SetFreq(s, freq);
  SetSuccessor(s, successor);
  if (fSymbol >= kHighSymbol) pc[kCtxFlags] |= kFlagHighSymbol;
  return true;
}

// The state of `sym` in pc, met on a walk down the suffix chain, with its frequency raised: by `step`
// (1 while building successors, 2 while reducing the order) in a context of several symbols; by 1 in
// a binary one, below 24 and only over a binary suffix while building, below 32 while reducing.
uint8_t* PpmModel::StepDownState(uint8_t* pc, uint8_t sym, uint32_t step) {
  heap.Prefetch(Suffix(pc));  // where the walk goes next, fetched while pc's states are searched
  if (NumStats(pc) != 0) {
    uint8_t* p = FindState(pc, sym);
    if (p != nullptr && Freq(p) < kSuffixFreqLimit) {
      SetFreq(p, Freq(p) + step);
      SetSummFreq(pc, SummFreq(pc) + step);
    }
    return p;
  }
  uint8_t* p = OneState(pc);
  // The frequency test comes first: it often spares reading the suffix.
  const bool grows = step == 1 ? Freq(p) < kCreateBinaryLimit && NumStats(Context(Suffix(pc))) == 0
                               : Freq(p) < kBinarySuffixLimit;
  if (grows) SetFreq(p, Freq(p) + 1u);
  return p;
}

uint32_t PpmModel::CreateSuccessors(bool skip, uint8_t* p, uint32_t pcRef) {
  uint8_t* fs = foundState_;
  const uint32_t upBranch = Successor(fs);
  const uint8_t sym = Symbol(fs);
  uint8_t* ps[kMaxPathStates];
  uint32_t numPs = 0;
  uint8_t* pc = Context(pcRef);
  bool walk = true;
  if (!skip) {
    ps[numPs++] = fs;
    if (Suffix(pc) == 0) walk = false;
  }
  // Every pass adds a state or leaves, so the walk ends within kMaxPathStates passes even on a failed
  // reference; failures are looked at once, after it.
  while (walk) {
    if (p != nullptr) {
      pcRef = Suffix(pc);
      pc = Context(pcRef);
    } else {
      pcRef = Suffix(pc);
      pc = Context(pcRef);
      p = StepDownState(pc, sym, 1);
      if (p == nullptr) return 0;
    }
    if (Successor(p) != upBranch) {
      pcRef = Successor(p);
      pc = Context(pcRef);
      break;
    }
    if (numPs == kMaxPathStates) return void(Fail()), 0;
    ps[numPs++] = p;
    p = nullptr;
    walk = Suffix(pc) != 0;
  }
  if (Failed()) return 0;
  if (numPs == 0) return pcRef;
  return BuildBinaryChain(ps, numPs, pc, pcRef, sym, upBranch);
}

// Builds the missing contexts of the next position, one binary context per collected state, from
// the shortest (whose suffix is pc) to the longest.
uint32_t PpmModel::BuildBinaryChain(uint8_t* const* ps, uint32_t numPs, uint8_t* pc, uint32_t pcRef, uint8_t sym,
                                    uint32_t upBranch) {
  if (!heap.Holds(upBranch, 1)) return void(Fail()), 0;
  const uint8_t sym2 = heap.Base()[upBranch];
  const uint8_t flags = uint8_t((sym >= kHighSymbol ? kFlagHighLead : 0) + (sym2 >= kHighSymbol ? kFlagHighSymbol : 0));
  uint32_t f;
  if (NumStats(pc) != 0) {
    const uint8_t* q = FindState(pc, sym2);
    if (q == nullptr) return 0;
    const uint32_t cf = Freq(q) - 1u;
    const uint32_t s0 = SummFreq(pc) - NumStats(pc) - cf;
    if (2 * cf <= s0) {
      f = 1 + (5 * cf > s0 ? 1 : 0);
    } else {
      if (s0 == 0) return void(Fail()), 0;
      f = 1 + (cf + 2 * s0 - 3) / s0;
    }
  } else {
    f = Freq(OneState(pc));
  }
  for (uint32_t i = numPs; i-- > 0;) {
    const uint32_t ctxRef = heap.AllocContext();  // a whole unit inside the heap, or 0
    if (ctxRef == 0) return 0;
    uint8_t* c = heap.Base() + ctxRef;
    c[kCtxNumStats] = 0;
    c[kCtxFlags] = flags;
    uint8_t* one = OneState(c);
    one[0] = sym2;
    SetFreq(one, f);
    SetSuccessor(one, upBranch + 1);
    Store32(c + kCtxSuffix, pcRef);
    SetSuccessor(ps[i], ctxRef);
    pcRef = ctxRef;
  }
  return pcRef;
}

uint32_t PpmModel::ReduceOrder(uint8_t* p, uint32_t pcRef) {
  uint8_t* fs = foundState_;
  const uint32_t upBranch = heap.TextPos();
  const uint8_t sym = Symbol(fs);
  const uint32_t pc1 = pcRef;
  SetSuccessor(fs, upBranch);
  ++orderFall_;
  uint8_t* pc = Context(pcRef);
  for (int steps = 0;; ++steps) {
    if (steps > kMaxOrder || Failed()) return void(Fail()), 0;
    if (p != nullptr) {
      pcRef = Suffix(pc);
      pc = Context(pcRef);
    } else {
      if (Suffix(pc) == 0) return pcRef;
      pcRef = Suffix(pc);
      pc = Context(pcRef);
      p = StepDownState(pc, sym, 2);
      if (p == nullptr) return 0;
    }
    if (Successor(p) != 0) break;
    SetSuccessor(p, upBranch);
    ++orderFall_;
    p = nullptr;
  }
  if (Successor(p) <= upBranch) {
    uint8_t* saved = foundState_;
    foundState_ = p;
    SetSuccessor(p, CreateSuccessors(false, nullptr, pcRef));
    foundState_ = saved;
  }
  if (orderFall_ == 1 && pc1 == maxContext_) {
    SetSuccessor(fs, Successor(p));
    heap.SetTextPos(heap.TextPos() - 1);
  }
  return Successor(p);
}

}  // namespace kvr::ppm
