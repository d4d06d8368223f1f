// Binding of the adaptive frequencies to a range decoder.
#include "codec/frequency_model.h"

namespace kvr {

ErrorCode FrequencyModel::Init(RangeDecoder& decoder, uint32_t symbolCount, int32_t increment, uint32_t limit) {
  decoder_ = &decoder;
  return frequencies_.Init(symbolCount, increment, limit) ? ERR_NONE : ERR_NO_MEMORY;
}

}  // namespace kvr
