// Symbol coding of method 6: each symbol is looked up in the current context, then in shorter ones
// with the symbols already excluded masked, and coded as the decoder will take it apart. The model
// learns exactly as it does when decoding.
#include "archiver/ppm/method6_encoder.h"

#include <algorithm>
#include <vector>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/range_encoder.h"

namespace kvr {
namespace {

using namespace ppm;

// The only method id this encoder accepts and registers.
constexpr uint8_t kMethod = 6;
// Widths of the order and memory fields in the stream header: orders 2 to 64 fit in 8 bits, and 1
// to 1023 megabytes fit in 10.
constexpr unsigned kOrderBits = 8;
constexpr unsigned kMemoryBits = 10;
// Two zero bytes written ahead of the coded data when the request asks for a filter header.
constexpr uint8_t kNoFilterWord[2] = {0, 0};
// Input is read and coded in pieces of at most this size, and the output is drained after each
// piece.
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

// Lives as long as the encoder, so a solid archive's next entry can go on with the same model.
struct Method6Encoder::State {
  PpmModel model;
  bool modelReady = false;  // a previous entry left a model to continue

  // Codes bits the way the decoder's equiprobable bits read them, most significant first.
  static void EncodeBits(lzenc::RangeEncoder& coder, uint32_t value, unsigned count) {
    // Each bit takes the lower or upper half of a scale of 2; for example, value 5 with count 3
    // codes 1, 0, 1.
    for (unsigned i = count; i-- > 0;) coder.Encode((value >> i) & 1, 1, 2);
  }
  bool EncodeSymbol(lzenc::RangeEncoder& coder, uint8_t symbol);
  void EncodeFirst(lzenc::RangeEncoder& coder, uint8_t* ctx, uint8_t symbol);
  void EncodeBinary(lzenc::RangeEncoder& coder, uint8_t* ctx, uint8_t symbol);
  bool EncodeMasked(lzenc::RangeEncoder& coder, uint8_t symbol);
};

// The context holds NumStats + 1 states. A symbol is coded over the cumulative frequency of the
// states before it, and an escape takes the rest of the scale. Example: frequencies 4 and 2 with
// scale 10 give Encode(4, 2, 10) for the second symbol and Encode(6, 4, 10) for an escape.
void Method6Encoder::State::EncodeFirst(lzenc::RangeEncoder& coder, uint8_t* ctx, uint8_t symbol) {
  const uint32_t n = NumStats(ctx);
  uint8_t* const states = model.StatesOf(ctx);
  const uint32_t scale = SummFreq(ctx);
  uint8_t* s = states;
  if (Symbol(s) == symbol) {
    coder.Encode(0, Freq(s), scale);
    model.FirstFoundTop(ctx, s, scale);
    return;
  }
  uint32_t hi = Freq(s);
  for (uint32_t i = 1; i <= n; ++i) {
    s += kStateSize;
    if (Symbol(s) == symbol) {
      coder.Encode(hi, Freq(s), scale);
      model.FirstFoundLater(ctx, s);
      return;
    }
    hi += Freq(s);
  }
  coder.Encode(hi, scale - hi, scale);
  model.FirstEscape(states, n);
}

void Method6Encoder::State::EncodeBinary(lzenc::RangeEncoder& coder, uint8_t* ctx, uint8_t symbol) {
  // A one-state context: a hit takes [0, *bs) of kBinaryScale and an escape takes the remainder,
  // and the model updates the probability either way.
  uint16_t* bs = model.BinaryProbability(ctx);
  if (Symbol(OneState(ctx)) == symbol) {
    coder.Encode(0, *bs, kBinaryScale);
    model.BinaryFound(ctx, bs);
  } else {
    coder.Encode(*bs, kBinaryScale - *bs, kBinaryScale);
    model.BinaryEscape(ctx, bs);
  }
}

// Returns false when no shorter context is left or none has an unmasked symbol, so the symbol
// cannot be coded. The scale is the SEE escape frequency plus the unmasked frequencies, and an
// escape occupies the top of the range, from hiSum.
bool Method6Encoder::State::EncodeMasked(lzenc::RangeEncoder& coder, uint8_t symbol) {
  uint8_t* ctx = model.NextMaskedContext();
  if (ctx == nullptr) return false;
  uint32_t escFreq = 0;
  SeeContext* see = model.ChooseSee(ctx, escFreq);
  uint8_t* ps[PpmModel::kCollectSlots];
  uint32_t hiSum = 0;
  const uint32_t num = model.CollectUnmasked(ctx, ps, hiSum);
  if (num == 0) return false;
  const uint32_t scale = escFreq + hiSum;
  uint32_t low = 0;
  for (uint32_t k = 0; k < num; ++k) {
    if (Symbol(ps[k]) == symbol) {
      coder.Encode(low, Freq(ps[k]), scale);
      model.MaskedFound(ctx, ps[k], see);
      return true;
    }
    low += Freq(ps[k]);
  }
  coder.Encode(hiSum, scale - hiSum, scale);
  model.MaskedEscape(ctx, ps, num, see, scale);
  return true;
}

bool Method6Encoder::State::EncodeSymbol(lzenc::RangeEncoder& coder, uint8_t symbol) {
  uint8_t* ctx = model.BeginSymbol();
  if (NumStats(ctx) != 0)
    EncodeFirst(coder, ctx, symbol);
  else
    EncodeBinary(coder, ctx, symbol);
  // Shorter contexts are tried until the model reports the symbol found; a negative EndSymbol also
  // counts as failure.
  while (!model.SymbolFound())
    if (!EncodeMasked(coder, symbol)) return false;
  return model.EndSymbol() >= 0;
}

Method6Encoder::Method6Encoder(const PpmEncoderOptions& options)
    : options_(options), state_(std::make_unique<State>()) {}

Method6Encoder::~Method6Encoder() = default;

const PpmModel& Method6Encoder::Model() const { return state_->model; }

ErrorCode Method6Encoder::EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) {
  if (request.method != kMethod) return ERR_UNKNOWN_METHOD;
  // Parameters are checked before any state or output is touched.
  if (options_.order < PpmEncoderOptions::kMinOrder || options_.order > PpmEncoderOptions::kMaxOrder ||
      options_.memoryMegabytes < PpmEncoderOptions::kMinMemoryMegabytes ||
      options_.memoryMegabytes > PpmEncoderOptions::kMaxMemoryMegabytes)
    return ERR_BAD_PARAMETER;
  State& st = *state_;
  lzenc::BitWriter bits;
  if (request.filterHeader != 0)
    for (uint8_t byte : kNoFilterWord) bits.WriteByte(byte);
  lzenc::RangeEncoder coder(bits);
  // The model is continued only in a solid archive whose previous entry finished; otherwise the
  // order and memory are written and a new model is built.
  const bool continueModel = request.solid && st.modelReady;
  State::EncodeBits(coder, continueModel ? 1 : 0, 1);
  // Cleared here so that an entry failing part way leaves no half-updated model for the next solid
  // entry to continue.
  st.modelReady = false;  // until this entry is whole
  if (!continueModel) {
    State::EncodeBits(coder, uint32_t(options_.order), kOrderBits);
    State::EncodeBits(coder, options_.memoryMegabytes, kMemoryBits);
    if (!st.model.heap.Allocate(options_.memoryMegabytes)) return ERR_NO_MEMORY;
    if (!st.model.StartModel(options_.order)) return ERR_NO_MEMORY;
  }
  // The buffer is capped by the entry size; a zero-size entry gets an empty buffer, skips the
  // loop, and yields only the header and the flushed coder.
  std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(request.size, kReadChunk)));
  for (uint64_t left = request.size; left > 0;) {
    const std::span<uint8_t> piece = std::span(chunk).first(size_t(std::min<uint64_t>(left, chunk.size())));
    // A short read returns with modelReady still false.
    if (!input.Read(piece)) return ERR_FILE_ACCESS;
    for (uint8_t byte : piece) {
      if (!st.EncodeSymbol(coder, byte)) {
        st.model.Discard();
        return ERR_BAD_PARAMETER;  // the model lost a symbol it must always be able to code
      }
    }
    // Output is drained after each piece, so buffered output stays bounded by what one piece
    // produces.
    if (!bits.DrainTo(output)) return ERR_WRITE;
    left -= piece.size();
  }
  // The coder's pending bytes are flushed into the bit writer before the last write.
  coder.Flush();
  if (!bits.FinishTo(output)) return ERR_WRITE;
  // Set only after the whole entry is written, so a solid next entry may continue the model.
  st.modelReady = true;
  return ERR_NONE;
}

void RegisterMethod6Encoder(ArchiveWriter& writer, Method6Encoder& encoder) {
  // Registers this encoder for method 6.
  writer.RegisterEncoder(kMethod, &encoder);
}

}  // namespace kvr
