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
  heap.MarkFailed();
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

inline uint8_t* PpmModel::FindState(HeapSpan h, const uint8_t* ctx, uint8_t symbol) {
  const uint32_t bytes = (uint32_t(NumStats(ctx)) + 1) * kStateSize;
  const uint32_t ref = StatsRef(ctx);
  if (!h.Holds(ref, bytes)) return Fail(), nullptr;
  uint8_t* s = h.base + ref;
  for (const uint8_t* const end = s + bytes; s != end; s += kStateSize)
    if (Symbol(s) == symbol) return s;
  return Fail(), nullptr;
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
  const HeapSpan h = heap.Span();
  uint8_t* fs = foundState_;
  const uint8_t fSymbol = Symbol(fs);
  const uint32_t fFreq = Freq(fs);
  uint32_t fSuccessor = Successor(fs);
  const uint32_t minRef = minContext_;
  uint8_t* minCtx = Context(h, minRef);
  uint8_t* p = nullptr;
  if (fFreq < kInheritFreqLimit && Suffix(minCtx) != 0) {
    uint8_t* pc = Context(h, Suffix(minCtx));
    if (NumStats(pc) != 0) {
      p = FindState(h, pc, fSymbol);
      if (p == nullptr) return;
      if (p != h.base + StatsRef(pc) && Freq(p) >= Freq(p - kStateSize)) {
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
    const uint32_t next = CreateSuccessors(true, p, minRef);
    if (next == 0) return Restart();
    SetSuccessor(fs, next);
    maxContext_ = next;
    return;
  }
  const uint32_t textPos = heap.TextPos();
  const uint32_t unitsStart = heap.UnitsStart();
  if (textPos >= h.size) return void(Fail());
  h.base[textPos] = fSymbol;
  heap.SetTextPos(textPos + 1);
  uint32_t successor = textPos + 1;
  if (successor >= unitsStart) return Restart();
  if (fSuccessor == 0)
    fSuccessor = ReduceOrder(p, minRef);
  else if (fSuccessor < unitsStart)
    fSuccessor = CreateSuccessors(false, p, minRef);
  if (Failed()) return;
  if (fSuccessor == 0) return Restart();
  if (--orderFall_ == 0) {
    successor = fSuccessor;
    if (maxContext_ != minRef) heap.SetTextPos(heap.TextPos() - 1);
  }
  const uint32_t ns = NumStats(minCtx);
  const uint32_t s0 = SummFreq(minCtx) - ns - fFreq;
  uint32_t pcRef = maxContext_;
  for (int steps = 0; pcRef != minRef; ++steps) {
    if (steps > kMaxOrder || !h.Holds(pcRef, kUnitSize)) return void(Fail());
    uint8_t* pc = h.base + pcRef;
    pcRef = Suffix(pc);
    h.Prefetch(pcRef);
    if (!AddSymbolTo(h, pc, ns, s0, fSymbol, fFreq, successor)) return Failed() ? void() : Restart();
  }
  maxContext_ = fSuccessor;
}

// Adds the symbol that was escaped from `pc` with a frequency inherited from where it was found.
// False when the heap has no room (the model restarts) or the context's states lie outside it (a
// failure).
inline bool PpmModel::AddSymbolTo(HeapSpan h, uint8_t* pc, uint32_t ns, uint32_t s0, uint8_t fSymbol,
                           uint32_t fFreq, uint32_t successor) {
  const uint32_t m = NumStats(pc);
  uint32_t statsRef = StatsRef(pc);
  uint32_t summ = SummFreq(pc);
  if (m != 0) {
    if ((m & 1) != 0) {
      statsRef = heap.ExpandUnits(statsRef, (m + 1) >> 1);
      if (statsRef == 0) return false;
    }
    summ = uint16_t(summ + (3 * m + 1 < ns ? 1u : 0u));
  } else {
    statsRef = heap.AllocUnits(1);  // a whole unit inside the heap, or 0
    if (statsRef == 0) return false;
    uint8_t* s = h.base + statsRef;
    std::memcpy(s, OneState(pc), kStateSize);
    const uint32_t grown = Freq(s) < kDoubledFreqLimit ? 2u * Freq(s) : kGrownBinaryFreq;
    SetFreq(s, grown);
    summ = uint16_t(grown + initEsc_ + (ns > 2 ? 1u : 0u));
  }
  const uint32_t cf = 2 * fFreq * (summ + 6);
  const uint32_t sf = s0 + summ;
  uint32_t freq;
  if (cf < 6 * sf) {
    freq = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
    summ += 4;
  } else {
    freq = 4 + (cf > 9 * sf ? 1 : 0) + (cf > 12 * sf ? 1 : 0) + (cf > 15 * sf ? 1 : 0);
    summ += freq;
  }
  // The grown array holds m + 2 states; ExpandUnits checked the old one only.
  if (!h.Holds(statsRef, (m + 2) * kStateSize)) return Fail(), false;
  uint8_t* s = h.base + statsRef + (m + 1) * kStateSize;
  s[0] = fSymbol;
  SetFreq(s, freq);
  SetSuccessor(s, successor);
  // The context's head in one go: count, flags, total and the states' place.
  uint8_t head[kCtxSuffix];
  head[kCtxNumStats] = uint8_t(m + 1);
  head[kCtxFlags] = uint8_t(Flags(pc) | (fSymbol >= kHighSymbol ? kFlagHighSymbol : 0));
  Store16(head + kCtxSummFreq, uint16_t(summ));
  Store32(head + kCtxStats, statsRef);
  std::memcpy(pc, head, sizeof head);
  return true;
}

// The state of `sym` in pc, met on a walk down the suffix chain while the order is reduced, with its
// frequency raised: by 2 in a context of several symbols, by 1 below 32 in a binary one.
uint8_t* PpmModel::StepDownState(uint8_t* pc, uint8_t sym) {
  if (NumStats(pc) != 0) {
    uint8_t* p = FindState(heap.Span(), pc, sym);
    if (p != nullptr && Freq(p) < kSuffixFreqLimit) {
      SetFreq(p, Freq(p) + 2u);
      SetSummFreq(pc, SummFreq(pc) + 2u);
    }
    return p;
  }
  uint8_t* p = OneState(pc);
  if (Freq(p) < kBinarySuffixLimit) SetFreq(p, Freq(p) + 1u);
  return p;
}

// Walks down from pcRef while the states of the found symbol still lead to upBranch (the text),
// raising each such state as it is met, and builds the missing contexts for them. 0 on a failure or
// when the heap has no room.
uint32_t PpmModel::CreateSuccessors(bool skip, uint8_t* p, uint32_t pcRef) {
  const HeapSpan h = heap.Span();
  uint8_t* fs = foundState_;
  const uint32_t upBranch = Successor(fs);
  const uint8_t sym = Symbol(fs);
  uint8_t* ps[kMaxPathStates];
  uint32_t numPs = 0;
  uint8_t* pc = Context(h, pcRef);
  bool walk = true;
  if (!skip) {
    ps[numPs++] = fs;
    walk = Suffix(pc) != 0;
  }
  // Every pass adds a state or leaves, so the walk ends within kMaxPathStates passes even on a failed
  // reference; failures are looked at once, after it.
  while (walk) {
    pcRef = Suffix(pc);
    pc = Context(h, pcRef);
    if (p == nullptr) {
      h.Prefetch(Suffix(pc));  // where the walk goes next, fetched while pc's states are searched
      if (NumStats(pc) != 0) {
        p = FindState(h, pc, sym);
        if (p == nullptr) return 0;
        if (Freq(p) < kSuffixFreqLimit) {
          SetFreq(p, Freq(p) + 1u);
          SetSummFreq(pc, SummFreq(pc) + 1u);
        }
      } else {
        p = OneState(pc);
        // The frequency test comes first: it often spares reading the suffix.
        if (Freq(p) < kCreateBinaryLimit && NumStats(Context(h, Suffix(pc))) == 0) SetFreq(p, Freq(p) + 1u);
      }
    }
    if (Successor(p) != upBranch) {
      pcRef = Successor(p);
      pc = Context(h, pcRef);
      break;
    }
    if (numPs == kMaxPathStates) return void(Fail()), 0;
    ps[numPs++] = p;
    p = nullptr;
    walk = Suffix(pc) != 0;
  }
  if (Failed()) return 0;
  if (numPs == 0) return pcRef;
  return BuildBinaryChain(h, ps, numPs, pc, pcRef, sym, upBranch);
}

// Builds the missing contexts of the next position, one binary context per collected state, from
// the shortest (whose suffix is pc) to the longest.
inline uint32_t PpmModel::BuildBinaryChain(HeapSpan h, uint8_t* const* ps, uint32_t numPs, const uint8_t* pc,
                                    uint32_t pcRef, uint8_t sym, uint32_t upBranch) {
  if (!h.Holds(upBranch, 1)) return void(Fail()), 0;
  const uint8_t sym2 = h.base[upBranch];
  uint32_t f;
  if (NumStats(pc) != 0) {
    const uint8_t* q = FindState(h, pc, sym2);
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
    f = Freq(pc + kCtxOneState);
  }
  // Every new context has this head (count, flags, its one state) and its own suffix.
  uint8_t record[kCtxSuffix];
  record[kCtxNumStats] = 0;
  record[kCtxFlags] = uint8_t((sym >= kHighSymbol ? kFlagHighLead : 0) + (sym2 >= kHighSymbol ? kFlagHighSymbol : 0));
  record[kCtxOneState] = sym2;
  SetFreq(record + kCtxOneState, f);
  SetSuccessor(record + kCtxOneState, upBranch + 1);
  uint64_t head;
  static_assert(sizeof head == sizeof record);
  std::memcpy(&head, record, sizeof head);
  // The whole chain comes from the top of the free units when it fits there, as the calls would.
  uint32_t top = heap.CutFromTop(numPs);
  for (uint32_t i = numPs; i-- > 0;) {
    const uint32_t ctxRef = top != 0 ? (top -= kUnitSize) : heap.AllocContext();  // a whole unit inside the heap, or 0
    if (ctxRef == 0) return 0;
    uint8_t* c = h.base + ctxRef;
    std::memcpy(c, &head, sizeof head);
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
      p = StepDownState(pc, sym);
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
