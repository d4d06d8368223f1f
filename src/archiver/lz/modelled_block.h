// Modelled blocks: raw bytes that the LZ stream carries through a delta filter and four adaptive byte
// models instead of matches. Worth it for sampled or tabular data that LZ codes poorly; the encoder
// tries a handful of layouts per block and keeps the smallest.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/delta_encoder.h"
#include "archiver/lz/lz_codes.h"
#include "archiver/lz/range_encoder.h"

namespace kvr::lzenc {

struct ModelledLayout {
  bool wide = false;             // 16-bit delta filter instead of byte channels
  uint8_t initialPredictor = 0;  // 0..4 for bytes, 0..2 for words
  uint8_t filterChannels = 1;    // 1..4, byte filter only
  uint8_t modelChannels = 1;     // 1..4: byte i is coded with model i mod modelChannels
};

class ModelledBlockEncoder {
 public:
  ModelledBlockEncoder();

  // Block header and body; 1 <= bytes.size() <= kMaxModelledLength.
  void Write(BitWriter& out, const ModelledLayout& layout, std::span<const uint8_t> bytes);
  // A quick lower guess of the modelled size in bits: the order-0 entropy of the bytes, or of their
  // differences at a stride of 1, 2 or 4, whichever is least. Adaptive models rarely beat it by much.
  static double EstimateBits(std::span<const uint8_t> bytes);
  // The layout that codes `bytes` smallest among those tried at `level` (1..4), and its size in bits.
  ModelledLayout Choose(std::span<const uint8_t> bytes, unsigned level, uint64_t& bits);

 private:
  std::unique_ptr<DeltaEncoder> delta_;
  std::vector<std::unique_ptr<AdaptiveModel>> models_;
  std::vector<uint8_t> residuals_;
};

}  // namespace kvr::lzenc
