// Linear prediction for 16-bit blocks: coefficients from the windowed autocorrelation of a signal
// (Levinson-Durbin recursion), quantised to integers with a right shift as the decoder applies them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kvr::audio {

inline constexpr uint32_t kMaxLpcOrder = 32;

// Tapers applied to the block before the autocorrelation; each suits other signals best.
enum class Window { kWelch, kHann };
inline constexpr Window kWindows[] = {Window::kWelch, Window::kHann};

struct QuantisedLpc {
  uint32_t precision = 0;  // bits per coefficient with its sign
  uint32_t shift = 0;      // 0..15
  std::vector<int32_t> coefficients;  // [0] applies to the previous sample
};

class LpcAnalysis {
 public:
  // Analyses `signal` tapered by `window` up to `maxOrder` (at most kMaxLpcOrder and below the
  // signal's length).
  void Analyse(std::span<const int32_t> signal, uint32_t maxOrder, Window window);
  uint32_t MaxOrder() const { return maxOrder_; }
  // The order-`order` predictor (1..MaxOrder()) quantised to `precision` bits.
  QuantisedLpc Quantise(uint32_t order, uint32_t precision) const;

 private:
  uint32_t maxOrder_ = 0;
  std::vector<std::vector<double>> predictors_;  // [order - 1]: the coefficients of that order
};

}  // namespace kvr::audio
