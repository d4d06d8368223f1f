// Entry driver of the methods 1 to 4 encoder. An entry is filtered, then taken in chunks: each chunk
// is appended to the match finder, parsed, split into 16 KiB segments (aligned to the window, so no
// segment crosses a window end), and each segment goes either to the Huffman blocks or, when the
// adaptive byte models code it smaller, into a modelled block; the parse is then cut around the
// modelled segments so that no match reaches into them.
#include "archiver/lz/huffman_lz_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/bt_match_finder.h"
#include "archiver/lz/entry_filters.h"
#include "archiver/lz/huffman_block.h"
#include "archiver/lz/lz_codes.h"
#include "archiver/lz/lz_parser.h"
#include "archiver/lz/match_finder.h"
#include "archiver/lz/modelled_block.h"
#include "archiver/lz/optimal_parser.h"
#include "archiver/lz/token_cursor.h"
#include "format/methods.h"

namespace kvr {

using namespace lzenc;

namespace {

constexpr unsigned kMaxLevel = method::kLastHuffmanLz;  // methods 1-4 are levels 1-4
constexpr size_t kSegment = 16384;         // divides every window size
constexpr size_t kChunk = 64 * kSegment;  // 1 MiB parsed at a time: the parser's tables stay small
constexpr size_t kMinModelledSegment = 64;
constexpr double kModelledCandidateBitsPerByte = 2.5;  // LZ does better than this: not worth a try
constexpr uint64_t kModelledSlack = 256;               // an extra block header around the segment
constexpr double kModelledEstimateMargin = 0.8;        // how far the models may beat the entropy guess
// The fast level only tries segments that LZ codes badly and the entropy guess codes much better.
constexpr double kFastModelledCandidateBitsPerByte = 6.0;
constexpr double kFastModelledEstimateMargin = 1.25;
// The top level searches every position: chains of four-byte hashes hold fewer strangers, and many
// hash bits keep them short.
constexpr unsigned kTopHashBits = 20;
constexpr unsigned kTopHashBytes = 4;
// Its candidates come from a binary tree, which finds far more of the long matches of text than a
// chain walk of the same cost.
constexpr OptimalParams kTopParams{24, 96, 1};
constexpr unsigned kTreeHashBits = 18;
// The tree costs nine bytes per position it spans: it reaches 3 MiB back, which keeps a 4 MiB window
// at about 70 MiB of memory in all; repeats and the replay still reach the whole window.
constexpr uint32_t kTreeReach = uint32_t(3) << 20;

struct Segment {
  size_t begin;  // entry offsets
  size_t end;
  std::optional<ModelledLayout> modelled;
};

// The entry's parser: greedy or lazy below the top level, optimal at it. Both carry the decoder's
// history from one stretch to the next.
class EntryParser {
 public:
  EntryParser(MatchFinder& finder, const DistanceSlots& slots, unsigned level)
      : lazy_(finder, slots, ParamsForLevel(level)) {
    if (level == kMaxLevel) optimal_.emplace(finder, slots, kTopParams);
  }

  void Parse(size_t begin, size_t end, std::vector<Token>& tokens, TreeSource source) {
    if (optimal_)
      optimal_->Parse(begin, end, history_, tokens, source);
    else
      lazy_.Parse(begin, end, history_.reps, tokens);
  }
  SymbolHistory& History() { return history_; }

  // Buffers kept across chunks, so that each chunk does not map fresh memory.
  std::vector<Token>& Tokens() { return tokens_; }
  std::vector<CodedSymbol>& Symbols() { return symbols_; }

 private:
  LzParser lazy_;
  std::optional<OptimalParser> optimal_;
  SymbolHistory history_;
  std::vector<Token> tokens_;
  std::vector<CodedSymbol> symbols_;
};

// Index one past the run of Huffman-coded segments that starts at `from`.
size_t RunEnd(const std::vector<Segment>& segments, size_t from) {
  while (from < segments.size() && !segments[from].modelled) ++from;
  return from;
}

}  // namespace

struct HuffmanLzEncoder::State {
  HuffmanLzOptions options;
  MatchFinder finder;
  // The top level's candidates: fed every byte the finder is, while it holds the finder's history.
  BtMatchFinder tree;
  bool treeLive = false;
  ModelledBlockEncoder modelled;
  bool used = false;
  uint32_t windowSize = 0;
  uint64_t windowPos = 0;  // where the decoder's window stands between entries
  HuffmanLzStats stats;

  ErrorCode EncodeEntry(BitWriter& out, FilteredReader& input, uint64_t size, unsigned level,
                        const DistanceSlots& slots, ByteSink& output);
  void ResetFinder(uint32_t maxDistance, unsigned level, uint64_t entrySize);
  void SyncTree(unsigned level, uint64_t entrySize);
  TreeSource FeedTree(size_t bufferStart, size_t count);
  void EncodeChunk(BitWriter& out, size_t bufferStart, size_t chunkStart, size_t chunkEnd, unsigned level,
                   EntryParser& parser, SymbolHistory& history, const DistanceSlots& slots, TreeSource source);
  std::vector<Segment> SplitChunk(size_t chunkStart, size_t chunkEnd) const;
  void ChooseModelled(std::span<const uint8_t> chunk, size_t chunkStart, const std::vector<Token>& tokens,
                      unsigned level, std::vector<Segment>& segments);
  void WriteHuffmanRun(BitWriter& out, std::vector<CodedSymbol>& symbols, unsigned level);
  size_t NextBoundary(size_t at) const { return at + kSegment - size_t((windowPos + at) % kSegment); }
};

HuffmanLzEncoder::HuffmanLzEncoder(const HuffmanLzOptions& options) : state_(std::make_unique<State>()) {
  state_->options = options;
}

HuffmanLzEncoder::~HuffmanLzEncoder() = default;

void HuffmanLzEncoder::SetFilter(const LzFilterChoice& filter) { state_->options.filter = filter; }
void HuffmanLzEncoder::SetLevel(unsigned level) { state_->options.level = level; }
const HuffmanLzStats& HuffmanLzEncoder::LastEntryStats() const { return state_->stats; }

std::unique_ptr<MethodEncoder> HuffmanLzEncoder::Fresh() const {
  return std::make_unique<HuffmanLzEncoder>(state_->options);
}

ErrorCode HuffmanLzEncoder::EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) {
  if (request.method < 1 || request.method > kMaxLevel) return ERR_UNKNOWN_METHOD;
  if (request.dictionaryCode > kMaxDictionaryCode) return ERR_BAD_PARAMETER;
  State& state = *state_;
  const uint32_t windowSize = DictionaryBytes(request.dictionaryCode);
  // The decoder takes the first entry it sees as non-solid, whatever the header says.
  const bool solid = request.solid && state.used;
  if (solid && windowSize != state.windowSize) return ERR_BAD_PARAMETER;
  const unsigned level =
      std::clamp(state.options.level != 0 ? state.options.level : request.method, 1u, kMaxLevel);
  const DistanceSlots& slots = DistanceSlotsFor(windowSize);
  ErrorCode error = ERR_NONE;
  try {
    if (!solid) {
      state.ResetFinder(std::min(windowSize, slots.MaxDistance()), level, request.size);
      state.windowPos = 0;
    } else {
      state.finder.SetIndex(level == kMaxLevel ? FinderIndex::kPairs : ParamsForLevel(level).index);
    }
    state.SyncTree(level, request.size);
    state.used = true;
    state.windowSize = windowSize;
    BitWriter out;
    state.stats = {};
    FilteredReader reader(input, request.size, windowSize - state.windowPos, windowSize);
    if (request.filterHeader != 0) {
      if (!reader.StartFilters(state.options.filter, out)) error = ERR_FILE_ACCESS;
      state.stats.filterWord = reader.Word();
    }
    if (error == ERR_NONE) error = state.EncodeEntry(out, reader, request.size, level, slots, output);
    if (error == ERR_NONE && !out.FinishTo(output)) error = ERR_WRITE;
    state.windowPos = (state.windowPos + request.size) & (windowSize - 1);
  } catch (const std::bad_alloc&) {
    error = ERR_NO_MEMORY;
  }
  // The solid state is lost; a later solid entry could not be decoded anyway.
  if (error != ERR_NONE) state.used = false;
  return error;
}

void HuffmanLzEncoder::State::ResetFinder(uint32_t maxDistance, unsigned level, uint64_t entrySize) {
  const ParseParams params = ParamsForLevel(level);
  if (level == kMaxLevel)
    finder.Reset(maxDistance, kTopHashBits, kTopHashBytes, FinderIndex::kPairs);  // the tree finds the rest
  else
    finder.Reset(maxDistance, MatchFinder::kDefaultHashBits, params.hashBytes, params.index);
  // History is dropped when the buffer is full. With chains a position costs five bytes and one chunk
  // of room does; with heads only it costs one, and a second window of room moves it far less often.
  const uint64_t room = params.index == FinderIndex::kHeads ? 2 * uint64_t(maxDistance) + kChunk : maxDistance + kChunk;
  finder.Reserve(size_t(std::min(entrySize, room)));
  treeLive = false;
}

// The top level starts the tree when the finder's history is not in it yet (a new run, or a solid
// entry after lower levels); the other levels leave it behind.
void HuffmanLzEncoder::State::SyncTree(unsigned level, uint64_t entrySize) {
  if (level != kMaxLevel) {
    treeLive = false;
    return;
  }
  if (treeLive) return;
  const uint32_t reach = std::min(finder.MaxDistance(), kTreeReach);
  tree.Reset(reach, {kTopParams.depth, kTopParams.nice}, kTreeHashBits);
  const size_t history = std::min<size_t>(finder.Size(), reach);
  tree.Reserve(size_t(std::min<uint64_t>(history + entrySize, uint64_t(reach) + kChunk)));
  tree.Append({finder.Data() + finder.Size() - history, history}, true);
  treeLive = true;
}

TreeSource HuffmanLzEncoder::State::FeedTree(size_t bufferStart, size_t count) {
  if (!treeLive) return {};
  const size_t treeStart = tree.Append({finder.Data() + bufferStart, count}, true);
  // Offsets in the two buffers differ by a constant within the stretch (modulo the size type).
  return {&tree, treeStart - bufferStart};
}

ErrorCode HuffmanLzEncoder::State::EncodeEntry(BitWriter& out, FilteredReader& input, uint64_t size,
                                               unsigned level, const DistanceSlots& slots, ByteSink& output) {
  EntryParser parser(finder, slots, level);
  SymbolHistory history;
  for (size_t at = 0; at < size;) {
    const size_t end = size_t(std::min<uint64_t>(size, NextBoundary(at) + kChunk - kSegment));
    // Read straight into the finder's buffer.
    if (!input.Read(finder.OpenAppend(end - at))) return ERR_FILE_ACCESS;
    const size_t bufferStart = finder.CloseAppend();
    EncodeChunk(out, bufferStart, at, end, level, parser, history, slots, FeedTree(bufferStart, end - at));
    if (!out.DrainTo(output)) return ERR_WRITE;
    at = end;
  }
  return ERR_NONE;
}

std::vector<Segment> HuffmanLzEncoder::State::SplitChunk(size_t chunkStart, size_t chunkEnd) const {
  std::vector<Segment> segments;
  for (size_t at = chunkStart; at < chunkEnd;) {
    const size_t end = std::min(chunkEnd, NextBoundary(at));
    segments.push_back({at, end, std::nullopt});
    at = end;
  }
  return segments;
}

// Prices each segment as the parse coded it (literals by their frequency in the chunk, matches by the
// parser's estimate) and tries the modelled layouts on those that LZ codes poorly.
void HuffmanLzEncoder::State::ChooseModelled(std::span<const uint8_t> chunk, size_t chunkStart,
                                             const std::vector<Token>& tokens, unsigned level,
                                             std::vector<Segment>& segments) {
  std::array<uint32_t, 256> literalCounts{};
  size_t pos = 0;
  for (const Token& token : tokens) {
    if (token.distance == 0) ++literalCounts[chunk[pos]];
    pos += token.length;
  }
  const double symbols = double(tokens.size());
  std::array<double, 256> literalBits{};
  for (size_t byte = 0; byte < literalBits.size(); ++byte)
    if (literalCounts[byte] != 0) literalBits[byte] = std::log2(symbols / literalCounts[byte]);
  std::vector<double> segmentBits(segments.size(), 0.0);
  pos = 0;
  size_t index = 0;
  for (const Token& token : tokens) {
    while (chunkStart + pos >= segments[index].end) ++index;
    segmentBits[index] += token.distance == 0 ? literalBits[chunk[pos]] : double(token.bits);
    pos += token.length;
  }
  const bool fast = level == 1;
  const double candidateBitsPerByte = fast ? kFastModelledCandidateBitsPerByte : kModelledCandidateBitsPerByte;
  const double margin = fast ? kFastModelledEstimateMargin : kModelledEstimateMargin;
  for (size_t i = 0; i < segments.size(); ++i) {
    Segment& segment = segments[i];
    const size_t length = segment.end - segment.begin;
    if (length < kMinModelledSegment || segmentBits[i] < candidateBitsPerByte * double(length)) continue;
    const std::span<const uint8_t> bytes = chunk.subspan(segment.begin - chunkStart, length);
    if (margin * ModelledBlockEncoder::EstimateBits(bytes) > segmentBits[i]) continue;
    uint64_t bits = 0;
    const ModelledLayout layout = modelled.Choose(bytes, level, bits);
    if (double(bits + kModelledSlack) < segmentBits[i]) {
      segment.modelled = layout;
    }
  }
}

void HuffmanLzEncoder::State::EncodeChunk(BitWriter& out, size_t bufferStart, size_t chunkStart, size_t chunkEnd,
                                          unsigned level, EntryParser& parser, SymbolHistory& history,
                                          const DistanceSlots& slots, TreeSource source) {
  const std::span<const uint8_t> chunk(finder.Data() + bufferStart, chunkEnd - chunkStart);
  std::vector<Segment> segments = SplitChunk(chunkStart, chunkEnd);
  std::vector<Token>& tokens = parser.Tokens();
  tokens.clear();
  parser.Parse(bufferStart, bufferStart + chunk.size(), tokens, source);
  ChooseModelled(chunk, chunkStart, tokens, level, segments);

  // The parse is kept around the modelled segments rather than redone, its tokens cut at their edges.
  TokenCursor cursor(tokens, chunkStart);
  std::vector<CodedSymbol>& symbols = parser.Symbols();
  for (size_t i = 0; i < segments.size();) {
    const Segment& segment = segments[i];
    if (segment.modelled) {
      modelled.Write(out, *segment.modelled,
                     chunk.subspan(segment.begin - chunkStart, segment.end - segment.begin));
      ++stats.modelledBlocks;
      stats.modelledBytes += segment.end - segment.begin;
      ++i;
      continue;
    }
    const size_t j = RunEnd(segments, i);
    symbols.clear();
    cursor.Emit(segment.begin, segments[j - 1].end, [&](const Token& token, size_t pos) {
      AppendSymbols(token, finder.Data(), bufferStart + (pos - chunkStart), slots, history, symbols);
    });
    WriteHuffmanRun(out, symbols, level);
    i = j;
  }
  // The parser goes on from the history the decoder will really have.
  parser.History() = history;
}

// Splits a run into blocks of equal size that the 15-bit count can hold.
void HuffmanLzEncoder::State::WriteHuffmanRun(BitWriter& out, std::vector<CodedSymbol>& symbols,
                                              unsigned level) {
  const size_t blocks = (symbols.size() + kMaxBlockSymbols - 1) / kMaxBlockSymbols;
  const size_t perBlock = (symbols.size() + blocks - 1) / blocks;
  for (size_t first = 0; first < symbols.size(); first += perBlock) {
    const size_t count = std::min(perBlock, symbols.size() - first);
    WriteHuffmanBlock(out, std::span<CodedSymbol>(symbols).subspan(first, count), level);
    ++stats.huffmanBlocks;
  }
}

std::unique_ptr<HuffmanLzEncoder> CreateHuffmanLzEncoder(const HuffmanLzOptions& options) {
  return std::make_unique<HuffmanLzEncoder>(options);
}

void RegisterHuffmanLzEncoder(ArchiveWriter& writer, HuffmanLzEncoder& encoder) {
  for (uint8_t level = 1; level <= kMaxLevel; ++level) writer.RegisterEncoder(level, &encoder);
}

}  // namespace kvr
