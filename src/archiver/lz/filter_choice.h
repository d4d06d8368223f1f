// Which data filters an entry of methods 1 to 4 is packed with, how a choice is written as text
// ("none", "auto", "x86", "delta:TYPE,CHANNELS[,OFFSET]", "image:WIDTH[,OFFSET]", joined with '+'),
// and the automatic choice from the data's own header.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kvr {

struct LzDeltaFilter {
  uint8_t type = 0;      // 0 bytes in 1..4 channels, 1 16-bit samples, 2 bytes with 8 predictors
  uint8_t channels = 1;  // type 0 only
  uint32_t startOffset = 0;
};

struct LzImageFilter {
  uint32_t width = 0;  // pixels of 3 bytes per row
  uint32_t startOffset = 0;
  uint32_t initialPeriod = 0;  // 0: chosen from the width
  uint32_t maxPeriod = 0;      // 0: chosen from the width
  bool grow = true;
};

struct LzFilterChoice {
  bool automatic = false;  // decide per entry with ChooseLzFilter; the fields below are then ignored
  bool x86 = false;
  std::optional<LzDeltaFilter> delta{};
  std::optional<LzImageFilter> image{};  // never together with delta (only one of them would run)
};

// Parses the text form; nullopt (and a reason in `error`, if given) for anything malformed or out of
// range (delta type 0..2, channels 1..4, width 1..0x55555555, offsets below 2^31).
std::optional<LzFilterChoice> ParseLzFilterChoice(std::string_view text, std::string* error = nullptr);
std::string FormatLzFilterChoice(const LzFilterChoice& choice);

// The filters that suit `data` by its header: x86 for x86 ELF and PE executables, the 16-bit delta
// filter for 16-bit PCM WAVE data, byte channels for 8-bit PCM WAVE, the image filter for uncompressed
// 24-bit BMP images whose rows need no padding; none otherwise.
LzFilterChoice ChooseLzFilter(std::span<const uint8_t> data);

}  // namespace kvr
