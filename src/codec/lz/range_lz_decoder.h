// Decoder of method 7: LZ77 over a dictionary-sized window with every decision range-coded by adaptive
// models conditioned on the kinds of the last two steps. One object serves every method 7 entry of a
// run; in solid runs the models keep adapting across entries while the step state restarts.
#pragma once

#include <cstdint>

#include "util/aligned_array.h"
#include "codec/bit_input.h"
#include "codec/decoder.h"
#include "codec/lz/range_lz_models.h"
#include "codec/output_path.h"
#include "codec/output_window.h"
#include "codec/post_filters.h"
#include "codec/progress_meter.h"

namespace kvr {

namespace rangelz {

constexpr uint32_t kKinds = 4;        // step kinds: literal, match, repeat, one-byte repeat
constexpr uint32_t kLengthRows = 9;
constexpr uint32_t kExtraRows = 7;    // rows 2 to 8 have an extra model
constexpr uint32_t kSlots = 50;
constexpr uint32_t kRepeatChoices = 6;  // repeats 0-3, one-byte repeat, replay

struct LengthModels {
  FrequencyTable<kLengthRows> row[kKinds];
  FrequencyTable<2> extra2[kKinds];
  FrequencyTable<4> extra3[kKinds];
  FrequencyTable<8> extra4[kKinds];
  FrequencyTable<16> extra5[kKinds];
  FrequencyTable<32> extra6[kKinds];
  FrequencyTable<64> extra7[kKinds];
  FrequencyTable<128> extra8[kKinds];
};

// Every model of the method in one block, so a reset and the allocation are single steps.
struct Models {
  ByteModel literalsAfterLiteral[256];
  ByteModel literalsAfterMatch[256];
  BinaryModel isMatch[4 * kKinds * kKinds];
  BinaryModel isRep[kKinds * kKinds];
  FrequencyTable<kSlots> slot[4];
  FrequencyTable<16> lowBits;
  LengthModels matchLength;
  LengthModels repLength;
  FrequencyTable<kRepeatChoices> repIndex[kKinds];
  Reciprocals reciprocals;  // constant once filled

  void Reset();
};

// What restarts at every entry.
struct StepState {
  uint32_t state = 0;
  uint32_t prevState = 0;
  uint32_t prevByte = 0;
  uint32_t position = 0;  // only its low two bits matter
  uint32_t distance = 1;  // the last distance, for the one-byte repeat
  uint32_t repeats[4] = {};  // stored as distance - 1
  uint32_t lastRepLength = 0;
  uint32_t lastRepDistance = 0;  // stored form
};

}  // namespace rangelz

class RangeLzDecoder final : public EntryDecoder {
 public:
  explicit RangeLzDecoder(DecoderHost& host);
  void DecodeEntry(const DecodeParameters& parameters) override;

 private:
  bool AllocateParts();
  bool StartEntry(const DecodeParameters& parameters);
  // Decodes steps until `budget` bytes are produced or a batch ends; returns the bytes produced, or
  // -1 on invalid data.
  int64_t DecodeBatch(int64_t budget);
  // One step: the bytes it produced, or -1 on invalid data.
  KVR_RANGE_INLINE int64_t DecodeStep(rangelz::RangeCursor& rc, rangelz::StepState& s);
  KVR_RANGE_INLINE bool DecodeLength(rangelz::RangeCursor& rc, rangelz::LengthModels& m, uint32_t kind, uint32_t& length);
  KVR_RANGE_INLINE bool DecodeDistance(rangelz::RangeCursor& rc, uint32_t length, uint32_t& stored);
  // Copies and sets the context byte; false when the distance reaches outside the decoded data.
  KVR_RANGE_INLINE bool Copy(rangelz::StepState& s, uint32_t length);

  DecoderHost& host_;
  BitInput input_;
  PostFilters filters_;
  OutputPath path_;
  OutputWindow window_;
  AlignedArray<rangelz::Models> models_;
  rangelz::RangeCursor cursor_;
  rangelz::StepState step_;
  ProgressMeter progress_;
  bool allocated_ = false;
  bool used_ = false;
};

}  // namespace kvr
