// Decoder of method 5: PCM audio of 8 or 16 bits in up to 32 channels, between raw leading and
// trailing bytes. 16-bit samples come in Rice-coded blocks with fixed or linear predictors; 8-bit
// samples are range coded with a context model per channel and an adaptively chosen predictor.
//
// The 18-byte parameter header enters the entry's CRC ahead of the output, but is not output: an
// entry's unpacked size counts only the bytes written (head, samples, tail), while its CRC covers
// the header, then those bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "util/aligned_array.h"
#include "codec/bit_input.h"
#include "codec/decoder.h"
#include "codec/multimedia/byte_model_table.h"
#include "codec/multimedia/byte_predictor.h"
#include "codec/multimedia/multimedia_header.h"
#include "codec/range_decoder.h"

namespace kvr {

class Method5Decoder final : public EntryDecoder {
 public:
  explicit Method5Decoder(DecoderHost& host);
  ~Method5Decoder() override;
  void DecodeEntry(const DecodeParameters& parameters) override;

 private:
  struct ByteChannel {
    BytePredictor predictor;
    ByteModelTable models;
  };

  // The steps of an entry; each returns ERR_NONE or the failure, which DecodeEntry stores.
  ErrorCode Decode();
  ErrorCode ReadHeader();
  ErrorCode CopyRaw(int32_t count);
  ErrorCode Prepare();
  ErrorCode PrepareBlocks();
  ErrorCode PrepareByteChannels();
  ErrorCode DecodeWords();
  ErrorCode DecodeWordBlock(uint32_t& remaining);
  ErrorCode DecodeBytes();
  ErrorCode DecodeStereoBytes();
  // Output of raw pieces and sample flushes: write, then CRC.
  ErrorCode Emit(const uint8_t* data, size_t size);
  ErrorCode FlushSamples();
  ErrorCode AppendSample(uint8_t sample);
  ErrorCode Status() const { return host_.GetErrorCode(); }

  DecoderHost& host_;
  BitInput input_;
  RangeDecoder range_;
  MultimediaHeader header_;
  AlignedArray<int32_t> blocks_;  // kMultimediaBlockSamples per channel
  uint32_t blockChannels_ = 0;
  std::unique_ptr<ByteChannel> byteChannels_[kMultimediaMaxChannels];
  AlignedArray<uint8_t> output_;
  size_t fill_ = 0;  // bytes waiting in output_
};

}  // namespace kvr
