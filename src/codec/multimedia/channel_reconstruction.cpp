// Reconstruction of a 16-bit block's channel from its residuals: the four polynomial predictors, the
// switching predictor that follows whichever of orders 0-2 has recently erred least, and the linear
// predictor with its residual emphasis and final smoothing step.
#include <cstring>

#include "codec/multimedia/channel_block.h"
#include "codec/multimedia/lpc_prediction.h"
#include "codec/multimedia/wrapping.h"

namespace kvr {
namespace {

constexpr uint32_t kSwitchingSlots = 16;

void ReconstructLpc(const ChannelBlockHeader& header, int32_t* v, uint32_t n) {
  if (n == 0) return;
  if (header.emphasis) {
    int32_t previous = v[0];  // the residual before this step
    for (uint32_t i = 1; i < n; ++i) {
      const int32_t current = v[i];
      v[i] = WrapAdd(current, previous >> 1);
      previous = current;
    }
  }
  PredictLpc(header.lpcOrder, header.coefficients, header.shift, v, n);
  int32_t previous = v[0];  // the value before the smoothing step
  for (uint32_t i = 1; i < n; ++i) {
    const int32_t current = v[i];
    v[i] = WrapAdd(current, WrapMul(previous, 3) >> 2);
    previous = current;
  }
}

void ReconstructSwitching(int32_t* v, uint32_t n) {
  int32_t p = 0, d = 0;
  int32_t sums[3] = {};
  int32_t history[3][kSwitchingSlots];
  std::memset(history, 0, sizeof history);
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t r = v[i];
    int32_t y, e1, e2;
    if (sums[0] < sums[1] && sums[0] < sums[2]) {
      y = r;
      e1 = WrapSub(y, p);
      e2 = WrapSub(e1, d);
    } else if (sums[1] < sums[2]) {
      y = WrapAdd(p, r);
      e1 = r;
      e2 = WrapSub(r, d);
    } else {
      e1 = WrapAdd(d, r);
      y = WrapAdd(p, e1);
      e2 = r;
    }
    d = e1;
    p = y;
    v[i] = y;
    const uint32_t slot = i % kSwitchingSlots;
    const int32_t errors[3] = {WrapAbs(y), WrapAbs(e1), WrapAbs(e2)};
    for (int k = 0; k < 3; ++k) {
      sums[k] = WrapAdd(WrapSub(sums[k], history[k][slot]), errors[k]);
      history[k][slot] = WrapAdd(history[k][slot], errors[k]) >> 1;
    }
  }
}

void ReconstructPolynomial(uint32_t order, int32_t* v, uint32_t n) {
  int32_t y1 = 0, y2 = 0, y3 = 0;  // y[i-1], y[i-2], y[i-3]
  for (uint32_t i = 0; i < n; ++i) {
    int32_t prediction = 0;
    if (order == 1) prediction = y1;
    if (order == 2) prediction = WrapSub(WrapMul(y1, 2), y2);
    if (order == 3) prediction = WrapAdd(WrapMul(WrapSub(y1, y2), 3), y3);
    const int32_t y = WrapAdd(prediction, v[i]);
    v[i] = y;
    y3 = y2;
    y2 = y1;
    y1 = y;
  }
}

}  // namespace

void ReconstructChannelBlock(const ChannelBlockHeader& header, int32_t* values, uint32_t n) {
  if (header.lpc) return ReconstructLpc(header, values, n);
  if (header.fixedOrder == kFixedOrderSwitching) return ReconstructSwitching(values, n);
  if (header.fixedOrder != 0) ReconstructPolynomial(header.fixedOrder, values, n);
}

}  // namespace kvr
