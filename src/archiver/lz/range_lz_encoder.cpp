// Entry driver of the method 7 encoder: filters the entry, then feeds it to the match finder in chunks
// and parses each chunk with the models as the previous chunks left them. The models restart only
// where the decoder resets them: at every entry that does not continue a solid run.
#include "archiver/lz/range_lz_encoder.h"

#include <algorithm>
#include <new>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/bt_match_finder.h"
#include "archiver/lz/entry_filters.h"
#include "archiver/lz/match_finder.h"
#include "archiver/lz/range_lz_coder.h"
#include "archiver/lz/range_lz_parser.h"

namespace kvr {

using namespace lzenc;

namespace {

constexpr unsigned kMaxDictionaryCode = 15;
constexpr uint32_t kMinWindow = 32768;
constexpr size_t kChunk = size_t(1) << 20;  // small beside the window the finders hold
constexpr unsigned kMinHashBits = 16;
constexpr unsigned kMaxHashBits = 22;

// About one hash bucket per eight positions that the window can hold of this entry.
unsigned HashBitsFor(uint64_t windowSize, uint64_t entrySize) {
  const uint64_t reach = std::min(windowSize, entrySize);
  unsigned bits = kMinHashBits;
  while (bits < kMaxHashBits && (uint64_t(1) << (bits + 3)) < reach) ++bits;
  return bits;
}

}  // namespace

struct RangeLzEncoder::State {
  RangeLzOptions options;
  MatchFinder chains;  // for the fast levels
  BtMatchFinder tree;  // for the others
  RangeLzCoder coder;
  bool used = false;
  uint32_t windowSize = 0;
  uint64_t windowPos = 0;  // where the decoder's window stands between entries

  void ResetFinder(uint32_t maxDistance, unsigned hashBits, uint64_t entrySize);
  ErrorCode EncodeEntry(BitWriter& out, FilteredReader& input, uint64_t size, ByteSink& output);
};

RangeLzEncoder::RangeLzEncoder(const RangeLzOptions& options) : state_(std::make_unique<State>()) {
  state_->options = options;
}

RangeLzEncoder::~RangeLzEncoder() = default;

std::unique_ptr<MethodEncoder> RangeLzEncoder::Fresh() const {
  return std::make_unique<RangeLzEncoder>(state_->options);
}

ErrorCode RangeLzEncoder::EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) {
  if (request.method != kMethod) return ERR_UNKNOWN_METHOD;
  if (request.dictionaryCode > kMaxDictionaryCode) return ERR_BAD_PARAMETER;
  State& state = *state_;
  const uint32_t windowSize = kMinWindow << request.dictionaryCode;
  // The decoder takes the first entry it sees as non-solid, whatever the header says.
  const bool solid = request.solid && state.used;
  if (solid && windowSize != state.windowSize) return ERR_BAD_PARAMETER;
  ErrorCode error = ERR_NONE;
  try {
    if (!solid) {
      state.ResetFinder(std::min(windowSize, kRlzMaxDistance), HashBitsFor(windowSize, request.size), request.size);
      state.coder.ResetModels();
      state.windowPos = 0;
    }
    state.used = true;
    state.windowSize = windowSize;
    BitWriter out;
    FilteredReader reader(input, request.size, windowSize - state.windowPos, windowSize);
    if (request.filterHeader != 0 && !reader.StartFilters(state.options.filter, out)) error = ERR_FILE_ACCESS;
    if (error == ERR_NONE) error = state.EncodeEntry(out, reader, request.size, output);
    if (error == ERR_NONE && !out.FinishTo(output)) error = ERR_WRITE;
    state.windowPos = (state.windowPos + request.size) & (windowSize - 1);
  } catch (const std::bad_alloc&) {
    error = ERR_NO_MEMORY;
  }
  // The solid state is lost; a later solid entry could not be decoded anyway.
  if (error != ERR_NONE) state.used = false;
  return error;
}

// Both finders are sized once for the history and one chunk, or for the entry when it is smaller.
void RangeLzEncoder::State::ResetFinder(uint32_t maxDistance, unsigned hashBits, uint64_t entrySize) {
  const RlzParseParams params = RlzParamsForLevel(options.level);
  const size_t room = size_t(std::min<uint64_t>(entrySize, uint64_t(maxDistance) + kChunk));
  if (params.tree) {
    tree.Reset(maxDistance, {params.depth, params.nice}, hashBits);
    tree.Reserve(room);
  } else {
    chains.Reset(maxDistance, hashBits);
    chains.Reserve(room);
  }
}

ErrorCode RangeLzEncoder::State::EncodeEntry(BitWriter& out, FilteredReader& input, uint64_t size,
                                             ByteSink& output) {
  RangeEncoder rc(out);
  const RlzParseParams params = RlzParamsForLevel(options.level);
  const uint32_t maxDistance = params.tree ? tree.MaxDistance() : chains.MaxDistance();
  RangeLzParser parser(params.tree ? nullptr : &chains, params.tree ? &tree : nullptr, coder, params, maxDistance);
  StepContext ctx;
  for (uint64_t at = 0; at < size;) {
    const size_t count = size_t(std::min<uint64_t>(kChunk, size - at));
    const bool more = at + count < size;
    // Read straight into the finder's buffer.
    if (!input.Read(params.tree ? tree.OpenAppend(count) : chains.OpenAppend(count))) return ERR_FILE_ACCESS;
    const size_t begin = params.tree ? tree.CloseAppend(more) : chains.CloseAppend();
    parser.Encode(rc, begin, begin + count, ctx);
    if (!out.DrainTo(output)) return ERR_WRITE;
    at += count;
  }
  rc.Flush();
  return ERR_NONE;
}

}  // namespace kvr
