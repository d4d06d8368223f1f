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
#include "format/lz_format.h"

namespace kvr {

struct ModelledBlockHeader {
  uint32_t modelChannels = 1;   // 1..4
  uint32_t filterChannels = 1;  // 1..4
  uint32_t initialPredictor = 0;
  bool wide = false;  // 16-bit delta filter instead of the byte filter
};

class ModelledBlockDecoder {
 public:
  ModelledBlockDecoder(BitInput& input, DecoderHost& host) : input_(input), host_(host), range_(input, host) {}

  // Allocates the models and the filter once; ERR_NO_MEMORY on failure.
  ErrorCode Init();
  // Decodes `length` bytes into `target` and filters them. Damaged data returns ERR_BAD_DATA and
  // leaves the rest of the block undefined; an error the host holds already ends the block early and
  // is returned.
  ErrorCode DecodeBlock(uint8_t* target, uint32_t length, const ModelledBlockHeader& header);

 private:
  BitInput& input_;
  DecoderHost& host_;
  RangeDecoder range_;
  FrequencyModel models_[lz::kModelledModels];
  DeltaFilterSet filter_;
  bool ready_ = false;
};

}  // namespace kvr
