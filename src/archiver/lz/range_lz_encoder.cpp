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
constexpr size_t kChunk = size_t(4) << 20;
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

  void ResetFinder(uint32_t maxDistance, unsigned hashBits);
  void EncodeEntry(BitWriter& out, std::span<const uint8_t> data);
};

RangeLzEncoder::RangeLzEncoder(const RangeLzOptions& options) : state_(std::make_unique<State>()) {
  state_->options = options;
}

RangeLzEncoder::~RangeLzEncoder() = default;

ErrorCode RangeLzEncoder::Encode(const EncodeRequest& request, std::span<const uint8_t> data,
                                 std::vector<uint8_t>& packed) {
  if (request.method != kMethod) return ERR_UNKNOWN_METHOD;
  if (request.dictionaryCode > kMaxDictionaryCode) return ERR_BAD_PARAMETER;
  State& state = *state_;
  const uint32_t windowSize = kMinWindow << request.dictionaryCode;
  // The decoder takes the first entry it sees as non-solid, whatever the header says.
  const bool solid = request.solid && state.used;
  if (solid && windowSize != state.windowSize) return ERR_BAD_PARAMETER;
  try {
    if (!solid) {
      state.ResetFinder(std::min(windowSize, kRlzMaxDistance), HashBitsFor(windowSize, data.size()));
      state.coder.ResetModels();
      state.windowPos = 0;
    }
    state.used = true;
    state.windowSize = windowSize;
    BitWriter out;
    std::vector<uint8_t> filtered;
    std::span<const uint8_t> source = data;
    if (request.filterHeader != 0) {
      FilterEntry(state.options.filter, data, windowSize - state.windowPos, windowSize, out, filtered);
      source = filtered;
    }
    state.EncodeEntry(out, source);
    state.windowPos = (state.windowPos + data.size()) & (windowSize - 1);
    packed = out.Finish();
  } catch (const std::bad_alloc&) {
    state.used = false;  // the solid state is lost; a later solid entry could not be decoded anyway
    return ERR_NO_MEMORY;
  }
  return ERR_NONE;
}

void RangeLzEncoder::State::ResetFinder(uint32_t maxDistance, unsigned hashBits) {
  const RlzParseParams params = RlzParamsForLevel(options.level);
  if (params.tree) {
    tree.Reset(maxDistance, {params.depth, params.nice}, hashBits);
  } else {
    chains.Reset(maxDistance, hashBits);
  }
}

void RangeLzEncoder::State::EncodeEntry(BitWriter& out, std::span<const uint8_t> data) {
  RangeEncoder rc(out);
  const RlzParseParams params = RlzParamsForLevel(options.level);
  const uint32_t maxDistance = params.tree ? tree.MaxDistance() : chains.MaxDistance();
  RangeLzParser parser(params.tree ? nullptr : &chains, params.tree ? &tree : nullptr, coder, params, maxDistance);
  StepContext ctx;
  for (size_t at = 0; at < data.size(); at += kChunk) {
    const std::span<const uint8_t> chunk = data.subspan(at, std::min(kChunk, data.size() - at));
    const bool more = at + chunk.size() < data.size();
    const size_t begin = params.tree ? tree.Append(chunk, more) : chains.Append(chunk);
    parser.Encode(rc, begin, begin + chunk.size(), ctx);
  }
  rc.Flush();
}

}  // namespace kvr
