// Residuals of every predictor kind and the choice among them. The linear path models the signal
// before the decoder's smoothing step y + (3 y' >> 2), which the encoder undoes first.
#include "archiver/multimedia/channel_coding.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace kvr::audio {
namespace {

constexpr uint32_t kSwitchingOrder = 4;
constexpr uint32_t kSwitchingSlots = 16;
constexpr uint32_t kFixedHeaderBits = 1 + 3;
constexpr uint32_t kLpcHeaderBits = 1 + 5 + 6 + 4 + 1;
constexpr uint32_t kLpcPrecision = 15;
constexpr uint32_t kMinLpcPrecision = 9;
// Orders of the coarse pass, and those tried on either side of the best of them. Orders 2 and 12 in
// the coarse pass, a third window, a reach of 3 and emphasis tried on every candidate each saved less
// than 0.05 % of the size of real and synthetic sounds for a share of the time.
constexpr uint32_t kOrderReach = 2;
constexpr uint32_t kLpcOrders[] = {4, 8, 16, 24, 32};

int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t Abs(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }

void PolynomialResiduals(std::span<const int32_t> y, uint32_t order, std::vector<int32_t>& r) {
  int32_t y1 = 0, y2 = 0, y3 = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    int32_t prediction = 0;
    if (order == 1) prediction = y1;
    if (order == 2) prediction = Sub(Add(y1, y1), y2);
    if (order == 3) prediction = Add(int32_t(uint32_t(Sub(y1, y2)) * 3u), y3);
    r[i] = Sub(y[i], prediction);
    y3 = y2, y2 = y1, y1 = y[i];
  }
}

// The switching predictor run forwards: the order is chosen from the sums as the decoder does, and
// the residual is what that order needs to reach the sample.
void SwitchingResiduals(std::span<const int32_t> y, std::vector<int32_t>& r) {
  int32_t p = 0, d = 0;
  int32_t sums[3] = {};
  int32_t history[3][kSwitchingSlots] = {};
  for (size_t i = 0; i < y.size(); ++i) {
    const int32_t e1 = Sub(y[i], p), e2 = Sub(e1, d);
    if (sums[0] < sums[1] && sums[0] < sums[2])
      r[i] = y[i];
    else if (sums[1] < sums[2])
      r[i] = e1;
    else
      r[i] = e2;
    d = e1;
    p = y[i];
    const uint32_t slot = i % kSwitchingSlots;
    const int32_t errors[3] = {Abs(y[i]), Abs(e1), Abs(e2)};
    for (int k = 0; k < 3; ++k) {
      sums[k] = Add(Sub(sums[k], history[k][slot]), errors[k]);
      history[k][slot] = Add(history[k][slot], errors[k]) >> 1;
    }
  }
}

}  // namespace

const ChannelCoding& ChannelCoder::Choose(std::span<const int32_t> samples) {
  best_ = ChannelCoding{};
  for (uint32_t order = 0; order <= kSwitchingOrder; ++order) TryFixed(samples, order);
  const size_t n = samples.size();
  smoothed_.resize(n);
  smoothed_[0] = samples[0];
  for (size_t i = 1; i < n; ++i) smoothed_[i] = Sub(samples[i], int32_t(uint32_t(smoothed_[i - 1]) * 3u) >> 2);
  // A coarse pass over every window and a few orders, then the neighbourhood of the best of them.
  const LpcAnalysis* bestAnalysis = nullptr;
  for (size_t w = 0; w < std::size(kWindows); ++w) {
    analyses_[w].Analyse(smoothed_, kMaxLpcOrder, kWindows[w]);
    for (uint32_t order : kLpcOrders)
      if (order <= analyses_[w].MaxOrder() && TryLpc(analyses_[w].Quantise(order, kLpcPrecision)))
        bestAnalysis = &analyses_[w];
  }
  if (bestAnalysis != nullptr) Refine(*bestAnalysis);
  if (best_.lpc) {
    const QuantisedLpc predictor = best_.predictor;
    TryLpc(predictor, true);
  }
  return best_;
}

void ChannelCoder::Refine(const LpcAnalysis& analysis) {
  const uint32_t centre = uint32_t(best_.predictor.coefficients.size());
  const uint32_t low = centre > kOrderReach ? centre - kOrderReach : 1;
  const uint32_t high = std::min(centre + kOrderReach, analysis.MaxOrder());
  for (uint32_t order = low; order <= high; ++order)
    if (order != centre) TryLpc(analysis.Quantise(order, kLpcPrecision));
  const uint32_t order = uint32_t(best_.predictor.coefficients.size());
  for (uint32_t precision = kLpcPrecision - 1; precision >= kMinLpcPrecision; --precision)
    TryLpc(analysis.Quantise(order, precision));
}

void ChannelCoder::TryFixed(std::span<const int32_t> samples, uint32_t order) {
  candidate_.lpc = false;
  candidate_.fixedOrder = order;
  candidate_.emphasis = false;
  candidate_.residuals.resize(samples.size());
  if (order == kSwitchingOrder)
    SwitchingResiduals(samples, candidate_.residuals);
  else
    PolynomialResiduals(samples, order, candidate_.residuals);
  Consider(candidate_);
}

bool ChannelCoder::TryLpc(const QuantisedLpc& predictor, bool emphasis) {
  const size_t n = smoothed_.size();
  const uint32_t order = uint32_t(predictor.coefficients.size());
  predicted_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (i < order) {
      predicted_[i] = smoothed_[i];
      continue;
    }
    uint32_t sum = 0;
    for (uint32_t j = 0; j < order; ++j) sum += uint32_t(predictor.coefficients[j]) * uint32_t(smoothed_[i - 1 - j]);
    predicted_[i] = Sub(smoothed_[i], int32_t(sum) >> predictor.shift);
  }
  candidate_.lpc = true;
  candidate_.predictor = predictor;
  candidate_.emphasis = emphasis;
  candidate_.residuals = predicted_;
  if (emphasis)
    for (size_t i = 1; i < n; ++i) candidate_.residuals[i] = Sub(predicted_[i], candidate_.residuals[i - 1] >> 1);
  return Consider(candidate_);
}

bool ChannelCoder::Consider(ChannelCoding& candidate) {
  candidate.rice = ChooseRice(candidate.residuals);
  if (candidate.rice.bits == kUnusableBits) return false;
  const uint64_t header = candidate.lpc ? kLpcHeaderBits + uint64_t(candidate.predictor.coefficients.size()) *
                                                                  candidate.predictor.precision
                                        : kFixedHeaderBits;
  candidate.bits = header + 1 + candidate.rice.bits;
  if (candidate.bits >= best_.bits) return false;
  best_ = candidate;
  return true;
}

void ChannelCoder::Write(lzenc::BitWriter& out, const ChannelCoding& coding) {
  out.Write(coding.lpc ? 1 : 0, 1);
  if (coding.lpc) {
    const QuantisedLpc& p = coding.predictor;
    out.Write(uint32_t(p.coefficients.size() - 1), 5);
    out.Write(p.precision, 6);
    for (int32_t c : p.coefficients) {
      out.Write(c < 0 ? 1 : 0, 1);
      out.Write(uint32_t(std::abs(c)), p.precision - 1);
    }
    out.Write(p.shift, 4);
    out.Write(coding.emphasis ? 1 : 0, 1);
  } else {
    out.Write(coding.fixedOrder, 3);
  }
  WriteRice(out, coding.rice, coding.residuals);
}

}  // namespace kvr::audio
