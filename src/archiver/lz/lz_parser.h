// Turns a stretch of the match finder's buffer into literals and matches. Every match is scored by
// the bits it is expected to cost against the literals it replaces; the repeat distances are tracked
// exactly as the decoder will hold them, so a repeat found here is a repeat when it is written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "archiver/lz/lz_codes.h"
#include "archiver/lz/match_finder.h"

namespace kvr::lzenc {

struct Token {
  uint32_t length = 1;
  uint32_t distance = 0;  // 0: a literal
  uint32_t bits = 0;      // estimated cost of a match; literals are priced later
};

struct ParseParams {
  unsigned depth = 4;  // chain candidates per position
  uint32_t nice = 32;  // a match this long is taken at once
  bool lazy = false;   // look one position ahead before taking a match
  unsigned skipShift = 0;  // after 2^skipShift misses in a row, search every other position, and so on; 0: never
  unsigned hashBytes = 4;  // bytes the finder's chains hash: with 4, fewer strangers on every chain
  FinderIndex index = FinderIndex::kChains;  // heads only: one probe per position searched, depth ignored
};

ParseParams ParamsForLevel(unsigned level);

using RepeatDistances = std::array<uint32_t, 4>;

// The decoder's history update: every match, of whatever kind, pushes its distance.
inline void PushDistance(RepeatDistances& reps, uint32_t distance) {
  reps[3] = reps[2];
  reps[2] = reps[1];
  reps[1] = reps[0];
  reps[0] = distance;
}

// Longest length a repeat match can express, and the shortest at a given distance.
inline constexpr uint32_t kMaxMatchLength = kMaxEscapeLength;
inline uint32_t MinRepeatLength(uint32_t distance) { return distance > kRepFarDistance ? 3 : 2; }
// The value a repeat length's class and extra bits carry (lengths below the escape).
inline uint32_t RepeatLengthValue(uint32_t length, uint32_t distance) {
  return length - kRepLengthBias - (distance > kRepFarDistance ? 1 : 0);
}

class LzParser {
 public:
  // A finder with heads only must have been set up with the same params.
  LzParser(MatchFinder& finder, const DistanceSlots& slots, const ParseParams& params)
      : finder_(finder), slots_(slots), params_(params) {}

  // Appends the tokens for buffer positions [begin, end); `reps` goes in and out. With chains the
  // parse depends only on the finder's buffer; with heads only it moves the finder's heads on.
  void Parse(size_t begin, size_t end, RepeatDistances& reps, std::vector<Token>& tokens);

 private:
  struct Option {
    uint32_t length = 0;
    uint32_t distance = 0;
    uint32_t bits = 0;
    int32_t gain = 0;
  };

  Option Best(size_t pos, size_t end, const RepeatDistances& reps);
  uint32_t MatchBits(uint32_t length, uint32_t distance) const;
  // Heads only: the positions a match covers after its first become the newest of their hashes.
  void Passed(size_t from, size_t to);

  MatchFinder& finder_;
  const DistanceSlots& slots_;
  ParseParams params_;
};

}  // namespace kvr::lzenc
