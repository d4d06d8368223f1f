// Greedy (level 1, over the newest position of each hash) or lazy parsing (one position ahead, over
// hash-chain candidates), both with the four repeat distances.
#include "archiver/lz/lz_parser.h"

#include <algorithm>
#include <cstring>

namespace kvr::lzenc {

namespace {

// Rough prices in bits; they only have to rank the choices, the Huffman tables settle the rest.
constexpr int32_t kLiteralBits = 7;
constexpr uint32_t kMatchSymbolBits = 8;
constexpr uint32_t kRepeatSymbolBits = 5;
constexpr uint32_t kSlotSymbolBits = 4;
// The fast level searches every other position after 32 misses in a row, every third after 64, ...
constexpr unsigned kFastSkipShift = 5;
constexpr unsigned kHashBytes = 4;
constexpr uint32_t kMinRepeat = 2;

uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint32_t LongLengthBits(uint32_t length) {
  return length - kLongLengthBias <= 255 ? kLengthExtra[LengthClass(length - kLongLengthBias)] : kEscapeBits;
}

uint32_t RepeatBits(unsigned index, uint32_t length, uint32_t distance) {
  const uint32_t extra =
      length >= kEscapeBase ? kEscapeBits : kLengthExtra[LengthClass(RepeatLengthValue(length, distance))];
  return kRepeatSymbolBits + index + extra;
}

}  // namespace

ParseParams ParamsForLevel(unsigned level) {
  switch (level) {
    case 1:
      return {1, 24, false, kFastSkipShift, kHashBytes, FinderIndex::kHeads};
    case 2:
      return {4, 32, true, 0, kHashBytes};
    case 3:
      return {12, 64, true, 0, kHashBytes};
    default:
      return {256, 512, true, 0, kHashBytes};
  }
}

uint32_t LzParser::MatchBits(uint32_t length, uint32_t distance) const {
  if (length == 2) return kMatchSymbolBits + kShortBits[ShortDistanceCode(distance)];
  if (length == 3) return kMatchSymbolBits + MediumBits(MediumDistanceCode(distance));
  return kMatchSymbolBits + LongLengthBits(length) + kSlotSymbolBits + slots_.bits[SlotOf(slots_, distance)];
}

LzParser::Option LzParser::Best(size_t pos, size_t end, const RepeatDistances& reps) {
  Option best;
  const uint32_t limit = uint32_t(std::min<size_t>(end - pos, kMaxMatchLength));
  const auto consider = [&best](uint32_t length, uint32_t distance, uint32_t bits) {
    const int32_t gain = kLiteralBits * int32_t(length) - int32_t(bits);
    if (gain > best.gain) best = {length, distance, bits, gain};
  };

  // Every repeat is at least two bytes long: most distances fail on those two.
  const uint8_t* here = finder_.Data() + pos;
  const uint16_t first = limit >= kMinRepeat ? Load16(here) : 0;
  for (unsigned i = 0; i < reps.size() && limit >= kMinRepeat; ++i) {
    const uint32_t distance = reps[i];
    // Unsigned: also skips the unset distance 0.
    if (distance - 1 >= pos || Load16(here - distance) != first ||
        std::find(reps.begin(), reps.begin() + i, distance) != reps.begin() + i)
      continue;
    const uint32_t length = finder_.MatchLength(pos, distance, limit);
    if (length < MinRepeatLength(distance)) continue;
    consider(length, distance, RepeatBits(i, length, distance));
    if (length >= params_.nice) return best;
  }

  const bool heads = params_.index == FinderIndex::kHeads;
  const auto offer = [&](uint32_t length, uint32_t distance) {
    if (length == 3 && distance > kMaxMediumDistance) return;
    consider(length, distance, MatchBits(length, distance));
  };
  if (!heads) {
    finder_.ForEachLonger(pos, limit, params_.depth, params_.nice, offer);
  } else if (limit >= finder_.HashBytes()) {
    finder_.Prefetch(pos + 1);
    const uint32_t distance = finder_.ProbeHash(pos);
    const uint32_t length = distance == 0 ? 0 : finder_.MatchLength(pos, distance, limit);
    if (length >= 3) offer(length, distance);
  }

  // The nearest earlier pair also yields the three-byte matches that four-byte hashes miss.
  if (best.length < 4 && limit >= 2) {
    const uint32_t distance = heads ? finder_.ProbePair(pos) : finder_.PairDistance(pos);
    const uint32_t length = distance == 0 ? 0 : finder_.MatchLength(pos, distance, std::min(limit, 3u));
    if (length == 3 && distance <= kMaxMediumDistance) consider(3, distance, MatchBits(3, distance));
    if (length >= 2 && distance <= kMaxShortDistance) consider(2, distance, MatchBits(2, distance));
  }
  return best;
}

void LzParser::Passed(size_t from, size_t to) {
  for (size_t pos = from; pos < to; ++pos) finder_.InsertHash(pos);
}

void LzParser::Parse(size_t begin, size_t end, RepeatDistances& reps, std::vector<Token>& tokens) {
  size_t pos = begin;
  Option ahead;  // Best() at pos, when the previous step already looked there
  bool haveAhead = false;
  unsigned misses = 0;  // positions in a row without a match worth taking
  while (pos < end) {
    const Option here = haveAhead ? ahead : Best(pos, end, reps);
    haveAhead = false;
    bool deferred = false;
    if (here.gain > 0 && here.length < params_.nice && params_.lazy && pos + 1 < end) {
      // A better match one byte on is worth a literal now.
      ahead = Best(pos + 1, end, reps);
      deferred = ahead.gain > here.gain;
      haveAhead = deferred;
    }
    if (here.gain <= 0 || deferred) {
      // Data that keeps missing is searched ever more sparsely; the bytes passed over go out as literals.
      const size_t step = deferred || params_.skipShift == 0 ? 1 : 1 + (misses++ >> params_.skipShift);
      const size_t stop = std::min(end, pos + step);
      for (; pos < stop; ++pos) tokens.push_back({1, 0, 0});
      continue;
    }
    misses = 0;
    tokens.push_back({here.length, here.distance, here.bits});
    PushDistance(reps, here.distance);
    if (params_.index == FinderIndex::kHeads) Passed(pos + 1, pos + here.length);
    pos += here.length;
  }
}

}  // namespace kvr::lzenc
