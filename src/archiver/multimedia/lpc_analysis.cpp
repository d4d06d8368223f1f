// Windowed autocorrelation, Levinson-Durbin recursion, and quantisation with error feedback so
// that the rounding errors of the coefficients do not add up.
#include "archiver/multimedia/lpc_analysis.h"

#include <algorithm>
#include <cmath>

namespace kvr::audio {
namespace {

// Caps the shift so it stays within the 0..15 that QuantisedLpc holds.
constexpr int32_t kMaxShift = 15;
constexpr double kPi = 3.14159265358979323846;

// The weight of sample i of n, 0 < weight <= 1 inside the block.
double Weight(Window window, size_t i, size_t n) {
  // x never reaches 0 or 1, so no sample is weighted to zero. For n = 3, x is 0.25, 0.5 and 0.75,
  // and the Welch weights are 0.75, 1 and 0.75.
  const double x = (double(i) + 1) / (double(n) + 1);  // 0 < x < 1
  switch (window) {
    case Window::kWelch: {
      const double t = 2 * x - 1;
      return 1 - t * t;
    }
    case Window::kHann:
      return 0.5 - 0.5 * std::cos(2 * kPi * x);
  }
  return 1;
}

}  // namespace

void LpcAnalysis::Analyse(std::span<const int32_t> signal, uint32_t maxOrder, Window window) {
  const size_t n = signal.size();
  // Capping at n - 1 leaves at least one product for every lag; a one-sample signal gets no
  // predictors.
  maxOrder_ = std::min<uint32_t>({maxOrder, kMaxLpcOrder, n > 1 ? uint32_t(n - 1) : 0});
  predictors_.clear();
  if (maxOrder_ == 0) return;
  std::vector<double> windowed(n);
  for (size_t i = 0; i < n; ++i) windowed[i] = double(signal[i]) * Weight(window, i, n);
  std::vector<double> r(maxOrder_ + 1, 0);
  for (uint32_t lag = 0; lag <= maxOrder_; ++lag)
    for (size_t i = lag; i < n; ++i) r[lag] += windowed[i] * windowed[i - lag];
  // A silent block yields MaxOrder 0 and no predictors.
  if (r[0] <= 0) {
    maxOrder_ = 0;
    return;
  }
  r[0] *= 1 + 1e-9;  // keeps the recursion stable on pure tones
  std::vector<double> a(maxOrder_ + 1, 0), previous(maxOrder_ + 1, 0);
  double error = r[0];
  // Each order m derives its reflection coefficient k from the previous order's coefficients,
  // scales the remaining error by 1 - k², and stores the order-m set at predictors_[m - 1].
  for (uint32_t m = 1; m <= maxOrder_; ++m) {
    double acc = r[m];
    for (uint32_t j = 1; j < m; ++j) acc -= a[j] * r[m - j];
    const double k = error > 0 ? acc / error : 0;
    previous = a;
    a[m] = k;
    for (uint32_t j = 1; j < m; ++j) a[j] = previous[j] - k * previous[m - j];
    error *= 1 - k * k;
    predictors_.emplace_back(a.begin() + 1, a.begin() + 1 + m);
  }
}

QuantisedLpc LpcAnalysis::Quantise(uint32_t order, uint32_t precision) const {
  const std::vector<double>& c = predictors_[order - 1];
  double largest = 0;
  for (double v : c) largest = std::max(largest, std::fabs(v));
  // With precision 15 the limit is 16383. A largest coefficient of 1.9 fails at shifts 15 and 14
  // (62259 and 31130) and fits at 13 (15565).
  const double limit = double((int64_t(1) << (precision - 1)) - 1);
  int32_t shift = kMaxShift;
  while (shift > 0 && largest * double(int64_t(1) << shift) > limit) --shift;
  QuantisedLpc q;
  q.precision = precision;
  q.shift = uint32_t(shift);
  double carried = 0;
  for (double v : c) {
    const double scaled = v * double(int64_t(1) << shift) + carried;
    const double rounded = std::clamp(std::round(scaled), -limit, limit);
    // Each coefficient's rounding error is fed into the next one's scaled value.
    carried = scaled - rounded;
    q.coefficients.push_back(int32_t(rounded));
  }
  return q;
}

}  // namespace kvr::audio
