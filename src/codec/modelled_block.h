// Modelled blocks of the Huffman LZ methods: raw bytes coded with adaptive byte models on the range
// decoder, in up to four interleaved model channels, then passed through a delta filter of their own.
// Nothing of one block's models or filter carries over to the next.
#pragma once

#include <cstdint>

#include "codec/bit_input.h"
#include "codec/decoder.h"
#include "codec/delta_filter.h"
#include "codec/frequency_model.h"
#include "codec/range_decoder.h"

namespace kvr {

struct ModelledBlockHeader {
  uint32_t modelChannels = 1;   // 1..4
  uint32_t filterChannels = 1;  // 1..4
  uint32_t initialPredictor = 0;
  bool wide = false;  // 16-bit delta filter instead of the byte filter
};

class ModelledBlockDecoder {
 public:
  static constexpr uint32_t kModels = 4;
  static constexpr uint32_t kSymbols = 256;
  static constexpr int32_t kIncrement = 8;
  static constexpr uint32_t kLimit = 4096;

  ModelledBlockDecoder(BitInput& input, DecoderHost& host) : input_(input), host_(host), range_(input, host) {}

  // Allocates the models and the filter once; ERR_NO_MEMORY on failure.
  ErrorCode Init();
  // Decodes `length` bytes into `target` and filters them. Damaged data leaves the host's error code
  // set and the rest of the block undefined.
  void DecodeBlock(uint8_t* target, uint32_t length, const ModelledBlockHeader& header);

 private:
  BitInput& input_;
  DecoderHost& host_;
  RangeDecoder range_;
  FrequencyModel models_[kModels];
  DeltaFilterSet filter_;
  bool ready_ = false;
};

}  // namespace kvr
