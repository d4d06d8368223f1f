// Text form and automatic choice of the LZ data filters. The automatic choice only reads headers; it
// never tries the filters out.
#include "archiver/lz/filter_choice.h"

#include <charconv>
#include <vector>

#include "format/little_endian.h"

namespace kvr {

namespace {

// Offsets stay within a positive signed 32-bit number.
constexpr uint32_t kMaxOffset = 0x7FFFFFFF;
constexpr uint32_t kMaxImageWidth = 0x55555555;  // 3 * width stays within 32 bits

// `error` may be null. Fail always returns false, so callers can return its result directly.
bool Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

// Every separator splits, so "a,,b" gives "a", "" and "b", and empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool ParseNumber(std::string_view text, uint32_t& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // Accepts decimal digits only and must consume the whole text. Empty text, a sign, trailing
  // characters or a value past 32 bits all fail.
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool ParseNumbers(std::string_view text, size_t least, size_t most, std::vector<uint32_t>& values) {
  const std::vector<std::string_view> parts = Split(text, ',');
  // The part count must lie in least..most. Values are appended to `values` without clearing it.
  if (parts.size() < least || parts.size() > most) return false;
  for (std::string_view part : parts) {
    uint32_t value = 0;
    if (!ParseNumber(part, value)) return false;
    values.push_back(value);
  }
  return true;
}

bool ParseDelta(std::string_view args, LzFilterChoice& choice, std::string* error) {
  std::vector<uint32_t> values;
  if (!ParseNumbers(args, 2, 3, values)) return Fail(error, "delta needs TYPE,CHANNELS[,OFFSET]");
  if (values[0] > 2) return Fail(error, "delta type must be 0, 1 or 2");
  if (values[1] < 1 || values[1] > 4) return Fail(error, "delta channels must be 1 to 4");
  if (values.size() > 2 && values[2] > kMaxOffset) return Fail(error, "delta offset is too large");
  // Types 0, 1 and 2 are DeltaType's Bytes, Words and EightPredictors. The offset defaults to 0,
  // so "delta:0,3" filters three byte channels from the start.
  choice.delta = LzDeltaFilter{uint8_t(values[0]), uint8_t(values[1]), values.size() > 2 ? values[2] : 0};
  return true;
}

bool ParseImage(std::string_view args, LzFilterChoice& choice, std::string* error) {
  std::vector<uint32_t> values;
  if (!ParseNumbers(args, 1, 2, values)) return Fail(error, "image needs WIDTH[,OFFSET]");
  if (values[0] < 1 || values[0] > kMaxImageWidth) return Fail(error, "image width is out of range");
  if (values.size() > 1 && values[1] > kMaxOffset) return Fail(error, "image offset is too large");
  // Periods keep LzImageFilter's defaults here; WithPeriods fills them in when the filters are
  // planned.
  LzImageFilter image;
  image.width = values[0];
  image.startOffset = values.size() > 1 ? values[1] : 0;
  choice.image = image;
  return true;
}

bool ParsePart(std::string_view part, LzFilterChoice& choice, std::string* error) {
  // Only the exact text x86 sets the flag, and it may repeat. "x86:1" falls through to the
  // unknown-filter error.
  if (part == "x86") {
    choice.x86 = true;
    return true;
  }
  const size_t colon = part.find(':');
  const std::string_view name = part.substr(0, colon);
  // A name without a colon gets empty arguments, which then fail to parse as numbers.
  const std::string_view args = colon == std::string_view::npos ? std::string_view() : part.substr(colon + 1);
  if (name == "delta" && !choice.delta && !choice.image) return ParseDelta(args, choice, error);
  if (name == "image" && !choice.delta && !choice.image) return ParseImage(args, choice, error);
  // A second delta or image, or both together, is an error.
  if (name == "delta" || name == "image") return Fail(error, "only one of delta and image can be used");
  return Fail(error, "unknown filter '" + std::string(part) + "'");
}

// Little-endian fields of the sniffed file headers; 0 where the data ends first.
uint16_t Get16(std::span<const uint8_t> data, size_t at) {
  // Checks at + 2 against the size, so fields past the end of the head read as 0.
  return at + 2 <= data.size() ? LoadLe16(data.data() + at) : 0;
}

uint32_t Get32(std::span<const uint8_t> data, size_t at) {
  return at + 4 <= data.size() ? LoadLe32(data.data() + at) : 0;
}

bool HasTag(std::span<const uint8_t> data, size_t at, std::string_view tag) {
  if (at + tag.size() > data.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i)
    if (data[at + i] != uint8_t(tag[i])) return false;
  return true;
}

bool IsX86Executable(std::span<const uint8_t> data) {
  constexpr uint16_t kElf386 = 3, kElfX86_64 = 62, kPe386 = 0x14C, kPeAmd64 = 0x8664;
  // ELF needs byte 5 equal to 1, the little-endian data encoding, and its machine field at offset
  // 18 must be i386 or x86-64.
  if (HasTag(data, 0,
             "\x7F"
             "ELF") &&
      data.size() > 5 && data[5] == 1) {
    const uint16_t machine = Get16(data, 18);
    return machine == kElf386 || machine == kElfX86_64;
  }
  if (HasTag(data, 0, "MZ")) {
    // Offset 0x3C gives the PE header, which must start with PE and two zero bytes inside the
    // data. Its machine field follows four bytes later.
    const uint32_t header = Get32(data, 0x3C);
    if (header > data.size() || !HasTag(data, header, std::string_view("PE\0\0", 4))) return false;
    const uint16_t machine = Get16(data, size_t(header) + 4);
    return machine == kPe386 || machine == kPeAmd64;
  }
  return false;
}

// PCM WAVE: 16-bit samples get the word filter, 8-bit samples one byte channel per audio channel.
bool ChooseWave(std::span<const uint8_t> data, LzFilterChoice& choice) {
  constexpr uint16_t kPcm = 1, kExtensible = 0xFFFE;
  if (!HasTag(data, 0, "RIFF") || !HasTag(data, 8, "WAVE")) return false;
  uint16_t channels = 0, bits = 0, format = 0;
  // Chunks are walked from offset 12, each an eight-byte id and size header followed by a body
  // padded to even length. Keeping at within kMaxOffset lets the data start fit a delta offset.
  for (size_t at = 12; at + 8 <= data.size() && at <= kMaxOffset;) {
    const uint32_t size = Get32(data, at + 4);
    if (HasTag(data, at, "fmt ")) {
      // Format, channel count and bits per sample sit 8, 10 and 22 bytes into the fmt chunk.
      format = Get16(data, at + 8);
      channels = Get16(data, at + 10);
      bits = Get16(data, at + 22);
    } else if (HasTag(data, at, "data")) {
      // A data chunk seen before any fmt chunk leaves format 0, so the choice fails.
      if (format != kPcm && format != kExtensible) return false;
      // The samples start right after the data chunk's header: a chunk at 36 gives offset 44.
      const uint32_t start = uint32_t(at + 8);
      if (bits == 16)
        choice.delta = LzDeltaFilter{1, 1, start};
      else if (bits == 8 && channels >= 1 && channels <= 4)
        choice.delta = LzDeltaFilter{0, uint8_t(channels), start};
      return choice.delta.has_value();
    }
    at += 8 + uint64_t(size) + (size & 1);
  }
  // The head ended before any data chunk was found.
  return false;
}

bool ChooseBitmap(std::span<const uint8_t> data, LzFilterChoice& choice) {
  // Needs at least 34 bytes for the fields read: data offset at 10, width at 18, bits per pixel at
  // 28 and compression at 30.
  if (!HasTag(data, 0, "BM") || data.size() < 34) return false;
  const uint32_t pixels = Get32(data, 10);
  const int32_t width = int32_t(Get32(data, 18));
  const uint16_t bitsPerPixel = Get16(data, 28);
  const uint32_t compression = Get32(data, 30);
  if (bitsPerPixel != 24 || compression != 0 || width <= 0 || uint32_t(width) > kMaxImageWidth) return false;
  // Rows must need no padding: width 640 gives 1920-byte rows, a multiple of 4, while width 641
  // gives 1923 and fails. The pixels must also start within the data read.
  if ((uint64_t(width) * 3) % 4 != 0 || pixels >= data.size()) return false;
  LzImageFilter image;
  image.width = uint32_t(width);
  image.startOffset = pixels;
  choice.image = image;
  return true;
}

}  // namespace

std::optional<LzFilterChoice> ParseLzFilterChoice(std::string_view text, std::string* error) {
  LzFilterChoice choice;
  // Only the exact texts none and auto are special. An empty text splits into one empty part and
  // fails as an unknown filter.
  if (text == "none") return choice;
  if (text == "auto") {
    choice.automatic = true;
    return choice;
  }
  for (std::string_view part : Split(text, '+'))
    if (!ParsePart(part, choice, error)) return std::nullopt;
  return choice;
}

// Writes x86 first, then delta always with its offset, then image with only width and offset.
// ParseLzFilterChoice reads this back to the same fields, apart from any image fields beyond those
// two.
std::string FormatLzFilterChoice(const LzFilterChoice& choice) {
  if (choice.automatic) return "auto";
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "+") + part; };
  if (choice.x86) add("x86");
  if (choice.delta) {
    add("delta:" + std::to_string(choice.delta->type) + "," + std::to_string(choice.delta->channels) + "," +
        std::to_string(choice.delta->startOffset));
  }
  if (choice.image)
    add("image:" + std::to_string(choice.image->width) + "," + std::to_string(choice.image->startOffset));
  return text.empty() ? "none" : text;
}

LzFilterChoice ChooseLzFilter(std::span<const uint8_t> data) {
  LzFilterChoice choice;
  // An executable gets x86 only; otherwise a WAVE file gets delta, or else a bitmap gets image. So
  // at most one filter is chosen.
  if (IsX86Executable(data))
    choice.x86 = true;
  else if (!ChooseWave(data, choice))
    ChooseBitmap(data, choice);
  return choice;
}

}  // namespace kvr
