// Splits the file into head, samples and tail, writes the parameter header and the three parts into
// one bit stream (raw bytes eight bits at a time at whatever position the stream is at).
#include "archiver/multimedia/method5_encoder.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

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

constexpr size_t kHeadBytes = size_t(1) << 16;  // where the data chunk's header must be found
constexpr size_t kRawPiece = size_t(1) << 16;
constexpr size_t kBlocksPerPiece = 8;            // sample pieces of whole blocks

// Copies `count` bytes from the source into the stream, eight bits at a time.
bool CopyRaw(ByteSource& input, lzenc::BitWriter& out, ByteSink& output, uint64_t count) {
  std::vector<uint8_t> piece(size_t(std::min<uint64_t>(count, kRawPiece)));
  for (uint64_t left = count; left > 0;) {
    const std::span<uint8_t> bytes = std::span(piece).first(size_t(std::min<uint64_t>(left, piece.size())));
    if (!input.Read(bytes)) return false;
    for (uint8_t b : bytes) out.WriteByte(b);
    if (!out.DrainTo(output)) return false;
    left -= bytes.size();
  }
  return true;
}

// Codes the samples in pieces of whole blocks (and so of whole frames).
bool CopySamples(ByteSource& input, lzenc::BitWriter& out, ByteSink& output, const audio::WaveLayout& layout) {
  const size_t frameBytes = size_t(layout.channels) * (layout.bitsPerSample / 8);
  std::vector<uint8_t> piece(size_t(std::min<uint64_t>(layout.dataLength, frameBytes * audio::kWordBlockFrames * kBlocksPerPiece)));
  std::optional<audio::WordBlockWriter> words;
  std::optional<audio::ByteStreamWriter> bytes;
  if (layout.bitsPerSample == 16)
    words.emplace(layout.channels);
  else
    bytes.emplace(out, layout.channels);
  for (uint64_t left = layout.dataLength; left > 0;) {
    const std::span<uint8_t> samples = std::span(piece).first(size_t(std::min<uint64_t>(left, piece.size())));
    if (!input.Read(samples)) return false;
    if (words)
      words->Write(out, samples);
    else
      bytes->Write(samples);
    if (!out.DrainTo(output)) return false;
    left -= samples.size();
  }
  if (bytes) bytes->Finish();
  return true;
}

}  // namespace

// The layout comes from the file's head; the source is then read again from its start.
ErrorCode Method5Encoder::EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) {
  const uint64_t size = request.size;
  std::vector<uint8_t> head(size_t(std::min<uint64_t>(size, kHeadBytes)));
  if (!input.Read(head) || !input.Rewind()) return ERR_FILE_ACCESS;
  std::optional<audio::WaveLayout> layout = audio::FindPcmWave(head, size);
  if (layout && (layout->dataOffset > kMaxRawBytes || layout->dataLength > kMaxSampleBytes ||
                 size - layout->dataOffset - layout->dataLength > kMaxRawBytes))
    layout.reset();
  if (!layout) {
    if (size > kMaxRawBytes) return ERR_BAD_PARAMETER;
    layout = audio::WaveLayout{size, 0, kRawChannels, kRawBits};
  }
  const uint64_t tail = size - layout->dataOffset - layout->dataLength;
  header_.fill(0);
  StoreLe32(header_.data(), uint32_t(layout->dataOffset));
  StoreLe32(header_.data() + 4, uint32_t(tail));
  StoreLe32(header_.data() + 8, uint32_t(layout->dataLength));
  header_[12] = uint8_t(layout->channels);
  header_[13] = uint8_t(layout->bitsPerSample);

  lzenc::BitWriter out;
  for (uint8_t b : header_) out.WriteByte(b);
  if (!CopyRaw(input, out, output, layout->dataOffset) || !CopySamples(input, out, output, *layout) ||
      !CopyRaw(input, out, output, tail) || !out.FinishTo(output))
    return ERR_FILE_ACCESS;
  return ERR_NONE;
}

}  // namespace kvr
