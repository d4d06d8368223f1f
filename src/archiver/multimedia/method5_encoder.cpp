// Splits the file into head, samples and tail, writes the parameter header and the three parts into
// one bit stream (raw bytes eight bits at a time at whatever position the stream is at).
#include "archiver/multimedia/method5_encoder.h"

#include <limits>

#include "archiver/lz/bit_writer.h"
#include "archiver/multimedia/byte_stream.h"
#include "archiver/multimedia/wave_layout.h"
#include "archiver/multimedia/word_blocks.h"
#include "format/little_endian.h"

namespace kvr {
namespace {

constexpr uint64_t kMaxRawBytes = uint64_t(std::numeric_limits<int32_t>::max());
constexpr uint64_t kMaxSampleBytes = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kRawChannels = 1;
constexpr uint32_t kRawBits = 16;

void WriteRaw(lzenc::BitWriter& out, std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) out.WriteByte(b);
}

}  // namespace

ErrorCode Method5Encoder::Encode(const EncodeRequest&, std::span<const uint8_t> data, std::vector<uint8_t>& packed) {
  std::optional<audio::WaveLayout> layout = audio::FindPcmWave(data, data.size());
  if (layout && (layout->dataOffset > kMaxRawBytes || layout->dataLength > kMaxSampleBytes ||
                 data.size() - layout->dataOffset - layout->dataLength > kMaxRawBytes))
    layout.reset();
  if (!layout) {
    if (data.size() > kMaxRawBytes) return ERR_BAD_PARAMETER;
    layout = audio::WaveLayout{data.size(), 0, kRawChannels, kRawBits};
  }
  const uint64_t tail = data.size() - layout->dataOffset - layout->dataLength;
  header_.fill(0);
  StoreLe32(header_.data(), uint32_t(layout->dataOffset));
  StoreLe32(header_.data() + 4, uint32_t(tail));
  StoreLe32(header_.data() + 8, uint32_t(layout->dataLength));
  header_[12] = uint8_t(layout->channels);
  header_[13] = uint8_t(layout->bitsPerSample);

  lzenc::BitWriter out;
  WriteRaw(out, header_);
  WriteRaw(out, data.first(size_t(layout->dataOffset)));
  const std::span<const uint8_t> samples = data.subspan(size_t(layout->dataOffset), size_t(layout->dataLength));
  if (layout->bitsPerSample == 16)
    audio::WriteWordBlocks(out, samples, layout->channels);
  else
    audio::WriteByteStream(out, samples, layout->channels);
  WriteRaw(out, data.last(size_t(tail)));
  packed = out.Finish();
  return ERR_NONE;
}

}  // namespace kvr
