// Decoder of method 6: the PPM model driving the range decoder. One object serves every method-6
// entry of a run, so an entry can continue the model the previous one left. The stream names the
// model order and memory; the entry's unpacked size says how many bytes to decode, in 256 KiB chunks
// that go through the output path. Any failure inside the model ends the entry with ERR_CRC.
#pragma once

#include <cstdint>

#include "util/aligned_array.h"
#include "codec/bit_input.h"
#include "codec/decoder.h"
#include "codec/output_path.h"
#include "codec/post_filters.h"
#include "codec/ppm/ppm_model.h"
#include "codec/ppm/ppm_range_decoder.h"

namespace kvr {

class Method6Decoder final : public EntryDecoder {
 public:
  static constexpr uint32_t kChunkBytes = 262144;

  explicit Method6Decoder(DecoderHost& host);
  void DecodeEntry(const DecodeParameters& parameters) override;

  const ppm::PpmModel& Model() const { return model_; }

 private:
  enum class Status { kOk, kFailed, kNoMemory };

  bool AllocateParts();
  Status SetUpModel();
  Status DecodeChunk(uint8_t* out, uint32_t count);
  // 0..255, -1 for an escape out of the root, PpmModel::kFailedSymbol. `coder` is the chunk loop's
  // local copy of coder_, `h` its copy of the heap's span.
  [[gnu::always_inline]] inline int DecodeSymbol(ppm::PpmRangeDecoder& coder, ppm::HeapSpan h);
  // The tool inlines the escape steps too, so that the coder's registers never leave the loop; the
  // self-extractor keeps one out-of-line copy to stay small.
#ifdef KVR_COMPACT_CODE
  int DecodeMasked(ppm::PpmRangeDecoder& coder, ppm::HeapSpan h);
#else
  [[gnu::always_inline]] inline int DecodeMasked(ppm::PpmRangeDecoder& coder, ppm::HeapSpan h);
#endif

  DecoderHost& host_;
  BitInput input_;
  PostFilters filters_;
  OutputPath path_;
  ppm::PpmRangeDecoder coder_;
  ppm::PpmModel model_;
  AlignedArray<uint8_t> chunk_;
  AlignedArray<uint8_t> filtered_;
  bool allocated_ = false;
  bool started_ = false;  // a model has been asked for since the object was created
};

}  // namespace kvr
