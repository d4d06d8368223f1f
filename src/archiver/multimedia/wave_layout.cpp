// RIFF chunk walk: "fmt " must describe integer PCM (plain or extensible) before the "data" chunk.
#include "archiver/multimedia/wave_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "format/little_endian.h"
#include "platform/file.h"

namespace kvr::audio {
namespace {

constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kFormatMinBytes = 16;
// In the extensible form, the real format tag is the first two bytes of the subformat at this
// offset in the fmt body.
constexpr size_t kExtensibleSubformatOffset = 24;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kProbeBytes = 65536;

struct Format {
  uint32_t channels = 0;
  uint32_t bits = 0;
};

// Accepts only PCM with 1 to 32 channels, 8 or 16 bits, and a block align of exactly one frame;
// for example, stereo 16-bit needs an align of 4.
std::optional<Format> ReadFormat(const uint8_t* body, size_t size) {
  if (size < kFormatMinBytes) return std::nullopt;
  uint32_t tag = LoadLe16(body);
  if (tag == kFormatExtensible) {
    if (size < kExtensibleSubformatOffset + 2) return std::nullopt;
    tag = LoadLe16(body + kExtensibleSubformatOffset);
  }
  const Format format{LoadLe16(body + 2), LoadLe16(body + 14)};
  const uint32_t blockAlign = LoadLe16(body + 12);
  if (tag != kFormatPcm || format.channels == 0 || format.channels > kMaxWaveChannels) return std::nullopt;
  if ((format.bits != 8 && format.bits != 16) || blockAlign != format.channels * format.bits / 8) return std::nullopt;
  return format;
}

}  // namespace

// The "fmt " chunk must come before "data", and the data chunk's header must lie inside `bytes`.
// Its body may reach past them, up to `fileSize`.
std::optional<WaveLayout> FindPcmWave(std::span<const uint8_t> bytes, uint64_t fileSize) {
  if (bytes.size() < kRiffHeaderBytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  std::optional<Format> format;
  for (size_t pos = kRiffHeaderBytes; pos + kChunkHeaderBytes <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + pos;
    const uint64_t size = LoadLe32(chunk + 4);
    const uint64_t body = pos + kChunkHeaderBytes;
    if (std::memcmp(chunk, "data", 4) == 0) {
      // Checking body against fileSize keeps fileSize - body from wrapping.
      if (!format || body > fileSize) return std::nullopt;
      WaveLayout layout;
      layout.dataOffset = body;
      layout.channels = format->channels;
      layout.bitsPerSample = format->bits;
      const uint64_t frame = uint64_t(format->channels) * format->bits / 8;
      // The declared size is capped by what the file holds and trimmed to whole frames. Example:
      // 1003 bytes at 4 bytes per frame keeps 1000.
      const uint64_t length = std::min<uint64_t>(size, fileSize - body);
      layout.dataLength = length - length % frame;
      return layout;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // A fmt body that runs past the prefix is rejected rather than read out of range.
      if (body + size > bytes.size()) return std::nullopt;
      format = ReadFormat(chunk + kChunkHeaderBytes, size_t(size));
      if (!format) return std::nullopt;
    }
    // Odd-sized chunks carry a pad byte, so a chunk of size 17 is followed by the next one 18
    // bytes after its body starts.
    pos = size_t(body + size + (size & 1));
  }
  return std::nullopt;
}

bool IsPcmWaveFile(const char* path) {
  ScopedFile file(OpenFile(path, "r"));
  // -1 stands for both a file that did not open and a failed size query.
  const int64_t size = file.IsOpen() ? FileSize(file.Get()) : -1;
  if (size < 0) return false;
  std::vector<uint8_t> head(std::min<size_t>(kProbeBytes, size_t(size)));
  const int64_t got = ReadBytes(head.data(), head.size(), file.Get());
  if (got < 0) return false;
  // A short read shrinks the prefix, so only the bytes actually read are examined, while the data
  // is still bounded by the full size.
  head.resize(size_t(got));
  return FindPcmWave(head, uint64_t(size)).has_value();
}

}  // namespace kvr::audio
