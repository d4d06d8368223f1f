// The linear prediction step in three forms: one loop for any order (the self-extractor's), one loop
// per order with the sum unrolled, and on x86-64 processors with 256-bit integer lanes a form that
// predicts eight samples at once. All three sum in unsigned 32-bit arithmetic, so they agree exactly.
#include "codec/multimedia/lpc_prediction.h"

#include <array>
#include <cstddef>
#include <utility>

#include "codec/multimedia/channel_block.h"

namespace kvr {
namespace {

inline void PredictFrom(uint32_t first, uint32_t order, const int32_t* coefficients, uint32_t shift, int32_t* v,
                        uint32_t n) {
  for (uint32_t i = first; i < n; ++i) {
    uint32_t sum = 0;
    for (uint32_t j = 0; j < order; ++j) sum += uint32_t(coefficients[j]) * uint32_t(v[i - 1 - j]);
    v[i] = int32_t(uint32_t(v[i]) + uint32_t(int32_t(sum) >> shift));
  }
}

#ifndef KVR_COMPACT_CODE
// One order known at compile time, so that the sum is unrolled.
template <uint32_t kOrder>
void PredictOrder(uint32_t first, const int32_t* coefficients, uint32_t shift, int32_t* v, uint32_t n) {
  PredictFrom(first, kOrder, coefficients, shift, v, n);
}

using PredictOrderFunction = void (*)(uint32_t, const int32_t*, uint32_t, int32_t*, uint32_t);

template <size_t... kIndex>
constexpr std::array<PredictOrderFunction, kLpcMaxOrder> MakePredictOrderTable(std::index_sequence<kIndex...>) {
  return {&PredictOrder<uint32_t(kIndex + 1)>...};
}

constexpr std::array<PredictOrderFunction, kLpcMaxOrder> kPredictOrder =
    MakePredictOrderTable(std::make_index_sequence<kLpcMaxOrder>());

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KVR_LPC_GROUPS 1

// A group of eight samples i .. i + 7. Lane t first sums every term on a sample before the group:
// sample i - 1 - m enters lane t with coefficient m + t, so one multiply of a coefficient row by that
// sample serves all eight lanes. The terms on samples inside the group then follow lane by lane.
constexpr uint32_t kGroup = 8;
typedef uint32_t GroupLanes __attribute__((vector_size(kGroup * sizeof(uint32_t))));

// Lane kLane of a group: its sum over the earlier samples plus the terms on the group's own samples
// decoded before it (in `y`), shifted and added to its residual. The term on the latest sample comes
// last, so that only one multiply and add lie between one sample and the next.
template <uint32_t kLane>
[[gnu::always_inline]] inline void FinishLane(uint32_t earlier, const uint32_t* c, uint32_t* y, uint32_t shift,
                                             int32_t* v) {
  uint32_t sum = earlier;
  [&]<size_t... kJ>(std::index_sequence<kJ...>) {
    ((sum += c[kLane - 1 - kJ] * y[kJ]), ...);
  }(std::make_index_sequence<kLane>());
  y[kLane] = uint32_t(v[kLane]) + uint32_t(int32_t(sum) >> shift);
  v[kLane] = int32_t(y[kLane]);
}

template <size_t... kLane>
[[gnu::always_inline]] inline void FinishGroup(const GroupLanes& earlier, const uint32_t* c, uint32_t shift, int32_t* v,
                                               std::index_sequence<kLane...>) {
  uint32_t y[kGroup];
  (FinishLane<uint32_t(kLane)>(earlier[kLane], c, y, shift, v), ...);
}

// Predicts whole groups from sample `order` on; returns the first sample left to predict.
[[gnu::target("avx2")]] uint32_t PredictGroups(uint32_t order, const int32_t* coefficients, uint32_t shift, int32_t* v,
                                               uint32_t n) {
  uint32_t c[kLpcMaxOrder + kGroup] = {};  // zero past the order
  for (uint32_t j = 0; j < order; ++j) c[j] = uint32_t(coefficients[j]);
  GroupLanes rows[kLpcMaxOrder];  // rows[m][t] = c[m + t]
  for (uint32_t m = 0; m < order; ++m)
    for (uint32_t t = 0; t < kGroup; ++t) rows[m][t] = c[m + t];
  uint32_t i = order;
  for (; i + kGroup <= n; i += kGroup) {
    const int32_t* previous = v + i - 1;
    GroupLanes earlier = {};
    for (uint32_t m = 0; m < order; ++m) earlier += rows[m] * uint32_t(previous[-int32_t(m)]);
    FinishGroup(earlier, c, shift, v + i, std::make_index_sequence<kGroup>());
  }
  return i;
}

bool HasGroupLanes() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
#endif

}  // namespace

void PredictLpc(uint32_t order, const int32_t* coefficients, uint32_t shift, int32_t* v, uint32_t n) {
#ifdef KVR_COMPACT_CODE
  // The self-extractor keeps one loop for every order: 4 KiB less code for a slower predictor.
  PredictFrom(order, order, coefficients, shift, v, n);
#else
  uint32_t first = order;
#ifdef KVR_LPC_GROUPS
  if (HasGroupLanes()) first = PredictGroups(order, coefficients, shift, v, n);
#endif
  kPredictOrder[order - 1](first, coefficients, shift, v, n);
#endif
}

}  // namespace kvr
