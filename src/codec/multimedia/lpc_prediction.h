// The prediction step of the 16-bit linear predictor: each sample from `order` earlier ones, summed
// with 32-bit wrap-around and shifted arithmetically. The tool has a wide form that predicts eight
// samples at a time where the processor allows it; the self-extractor keeps one small loop.
#pragma once

#include <cstdint>

namespace kvr {

// v[i] += (sum over j < order of coefficients[j] x v[i - 1 - j]) >> shift for order <= i < n, in
// place; order 1..32, coefficients[0] applies to the previous sample.
void PredictLpc(uint32_t order, const int32_t* coefficients, uint32_t shift, int32_t* v, uint32_t n);

}  // namespace kvr
