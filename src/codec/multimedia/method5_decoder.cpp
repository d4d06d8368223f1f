// Entry flow of method 5: header, leading raw bytes, the 16-bit block stream or the 8-bit range-coded
// stream, trailing raw bytes. Every step returns its status; the first failure is stored once.
#include "codec/multimedia/method5_decoder.h"

#include <algorithm>
#include <new>

#include "codec/multimedia/channel_block.h"
#include "codec/multimedia/sample_interleave.h"
#include "util/crc32.h"

namespace kvr {
namespace {

constexpr uint32_t kWordBits = 16;
constexpr uint32_t kByteBits = 8;
constexpr uint32_t kExplicitLengthBits = 13;

}  // namespace

// The range decoder reads from the same bit input that supplies the header, the raw bytes and the
// 16-bit blocks.
Method5Decoder::Method5Decoder(DecoderHost& host) : host_(host), input_(host), range_(input_, host) {}

Method5Decoder::~Method5Decoder() = default;

// A status is stored only when the host holds none yet, so an ERR_BAD_DATA already stored by the
// bit input is the one kept.
void Method5Decoder::DecodeEntry(const DecodeParameters&) {
  const ErrorCode status = Decode();
  if (status != ERR_NONE && host_.GetErrorCode() == ERR_NONE) host_.SetErrorCode(status);
}

ErrorCode Method5Decoder::Decode() {
  // The output buffer is allocated once, at the raw-piece size; Prepare enlarges it when one block
  // of the entry needs more.
  if (!input_.Allocate() || (output_.Empty() && !output_.Allocate(kMultimediaRawPiece))) return ERR_NO_MEMORY;
  input_.StartEntry();
  // Samples left buffered by an earlier entry that failed are dropped.
  fill_ = 0;
  ErrorCode status = ReadHeader();
  if (status == ERR_NONE) status = CopyRaw(header_.headLength);
  if (status == ERR_NONE) status = Prepare();
  if (status != ERR_NONE) return status;
  if (header_.bitsPerSample == kWordBits) {
    status = DecodeWords();
  } else {
    status = header_.channels == 2 ? DecodeStereoBytes() : DecodeBytes();
  }
  if (status != ERR_NONE) return status;
  return CopyRaw(header_.tailLength);
}

ErrorCode Method5Decoder::ReadHeader() {
  uint8_t bytes[kMultimediaHeaderBytes];
  // The header bytes enter the entry's CRC just as written bytes do, before they are parsed.
  for (uint8_t& b : bytes) b = uint8_t(input_.ReadBits(8));
  EntryCounters& counters = host_.Counters();
  counters.crc = UpdateCrc32(counters.crc, bytes, sizeof bytes);
  header_ = ParseMultimediaHeader(bytes);
  return Status();
}

// A zero or negative count copies nothing. Pieces are built at the start of the output buffer, so
// callers run it only while no samples are buffered: before decoding, and after the final
// FlushSamples has set fill_ back to 0.
ErrorCode Method5Decoder::CopyRaw(int32_t count) {
  for (uint32_t left = count > 0 ? uint32_t(count) : 0; left > 0;) {
    const uint32_t piece = std::min(left, kMultimediaRawPiece);
    uint8_t* buffer = output_.Data();
    for (uint32_t i = 0; i < piece; ++i) buffer[i] = uint8_t(input_.ReadBits(8));
    const ErrorCode status = Emit(buffer, piece);
    if (status != ERR_NONE) return status;
    // Past the end of the packed data the bit input has stored ERR_BAD_DATA.
    if (Status() != ERR_NONE) return Status();
    left -= piece;
  }
  return ERR_NONE;
}

ErrorCode Method5Decoder::Prepare() {
  if (header_.bitsPerSample != kWordBits && header_.bitsPerSample != kByteBits) return ERR_UNKNOWN_METHOD;
  if (header_.channels > kMultimediaMaxChannels) return ERR_BAD_DATA;
  const ErrorCode status = header_.bitsPerSample == kWordBits ? PrepareBlocks() : PrepareByteChannels();
  if (status != ERR_NONE) return status;
  // One block of every channel must fit after a flush; for example 16-bit stereo needs 2 x 2 x
  // kMultimediaBlockSamples bytes, and the raw-piece size is the floor.
  const size_t needed =
      std::max<size_t>(kMultimediaRawPiece, size_t(header_.bitsPerSample / 8) * header_.channels * kMultimediaBlockSamples);
  if (output_.Count() < needed && !output_.Allocate(needed)) return ERR_NO_MEMORY;
  return ERR_NONE;
}

ErrorCode Method5Decoder::PrepareBlocks() {
  if (header_.channels <= blockChannels_) return ERR_NONE;
  // The count is cleared first so that a failed allocation leaves no stale capacity behind.
  blockChannels_ = 0;
  if (!blocks_.Allocate(size_t(header_.channels) * kMultimediaBlockSamples)) return ERR_NO_MEMORY;
  blockChannels_ = header_.channels;
  return ERR_NONE;
}

ErrorCode Method5Decoder::PrepareByteChannels() {
  for (uint32_t c = 0; c < header_.channels; ++c) {
    // Byte channels are created on demand and kept for later entries; the decode loops reset them.
    if (!byteChannels_[c]) byteChannels_[c].reset(new (std::nothrow) ByteChannel);
    if (!byteChannels_[c]) return ERR_NO_MEMORY;
  }
  return ERR_NONE;
}

ErrorCode Method5Decoder::DecodeWords() {
  const uint32_t frameBytes = 2 * header_.channels;
  // The zero test comes first, so the modulo never divides by zero. Because each block takes n >=
  // 1 whole frames and the length is a multiple of a frame, remaining ends at exactly 0.
  if (header_.channels == 0 || header_.dataLength % frameBytes != 0) return ERR_BAD_DATA;
  for (uint32_t remaining = header_.dataLength; remaining >= frameBytes;) {
    if (Status() != ERR_NONE) return Status();
    const ErrorCode status = DecodeWordBlock(remaining);
    if (status != ERR_NONE) return status;
  }
  return FlushSamples();
}

ErrorCode Method5Decoder::DecodeWordBlock(uint32_t& remaining) {
  const uint32_t channels = header_.channels;
  const bool explicitLength = input_.ReadBits(1) == 1;
  // The stereo mode is read for every channel count, keeping the bit position in step even when it
  // goes unused.
  const uint32_t mode = input_.ReadBits(kStereoModeBits);
  const uint32_t n = explicitLength ? input_.ReadBits(kExplicitLengthBits) : kMultimediaBlockSamples;
  const uint32_t blockBytes = n * 2 * channels;  // at most 4608 x 64, no overflow
  if (n == 0 || n > kMultimediaBlockSamples || blockBytes > remaining) return ERR_BAD_DATA;
  remaining -= blockBytes;

  ChannelBlockReader reader(input_, host_);
  const int32_t* samples[kMultimediaMaxChannels];
  for (uint32_t c = 0; c < channels; ++c) {
    // Each channel decodes into its own kMultimediaBlockSamples-long slot of blocks_: first the
    // header, then the residuals, then reconstruction in place.
    int32_t* values = blocks_.Data() + size_t(c) * kMultimediaBlockSamples;
    ChannelBlockHeader header;
    ErrorCode status = reader.ReadHeader(header);
    if (status == ERR_NONE) status = reader.ReadResiduals(header, values, n);
    if (status != ERR_NONE) return status;
    ReconstructChannelBlock(header, values, n);
    samples[c] = values;
  }

  // Prepare sized the buffer to hold a whole block, so after a flush the block always fits.
  if (fill_ + blockBytes > output_.Count()) {
    const ErrorCode status = FlushSamples();
    if (status != ERR_NONE) return status;
  }
  uint8_t* out = output_.Data() + fill_;
  // Plain stereo, or any other channel count, is interleaved without undoing the stereo mode.
  if (channels == 2 && (header_.options & kMultimediaOptionPlainStereo) == 0) {
    InterleaveStereo(mode, samples[0], samples[1], n, out);
  } else {
    InterleaveChannels(samples, channels, n, out);
  }
  fill_ += blockBytes;
  return ERR_NONE;
}

ErrorCode Method5Decoder::DecodeBytes() {
  const uint32_t channels = header_.channels;
  if (channels == 0 || header_.dataLength % channels != 0) return ERR_BAD_DATA;
  // Each channel is modelled after its own previous residual, starting at 0. Bytes go to channels
  // in turn, so with three channels byte i belongs to channel i % 3.
  uint8_t contexts[kMultimediaMaxChannels] = {};
  for (uint32_t c = 0; c < channels; ++c) {
    byteChannels_[c]->predictor.Reset();
    byteChannels_[c]->models.Reset();
  }
  // The range coder starts only after the leading raw bytes, with the models already fresh.
  range_.Start();
  uint32_t c = 0;
  for (uint32_t i = 0; i < header_.dataLength; ++i) {
    if (Status() != ERR_NONE) return Status();
    ByteChannel& channel = *byteChannels_[c];
    const uint32_t residual = channel.models.Decode(range_, contexts[c]);
    if (residual == ByteModelTable::kInvalid) return ERR_BAD_DATA;
    contexts[c] = uint8_t(residual);
    const ErrorCode status = AppendSample(channel.predictor.Step(uint8_t(residual)));
    if (status != ERR_NONE) return status;
    if (++c == channels) c = 0;
  }
  return FlushSamples();
}

// Two channels whose contexts cross: channel 0 is modelled after the last residual of channel 1, and
// channel 1 after the residual of channel 0 just decoded. An odd last byte is not decoded.
ErrorCode Method5Decoder::DecodeStereoBytes() {
  ByteChannel& first = *byteChannels_[0];
  ByteChannel& second = *byteChannels_[1];
  for (ByteChannel* channel : {&first, &second}) {
    channel->predictor.Reset();
    channel->models.Reset();
  }
  range_.Start();
  // The first byte of channel 0 is modelled under context 0.
  uint8_t context = 0;
  for (uint32_t left = header_.dataLength; left >= 2; left -= 2) {
    if (Status() != ERR_NONE) return Status();
    const uint32_t r0 = first.models.Decode(range_, context);
    if (r0 == ByteModelTable::kInvalid) return ERR_BAD_DATA;
    ErrorCode status = AppendSample(first.predictor.Step(uint8_t(r0)));
    if (status != ERR_NONE) return status;
    // The byte decoded last under ByteModelTable is the residual, not the sample, and that
    // residual is the context.
    const uint32_t r1 = second.models.Decode(range_, uint8_t(r0));
    if (r1 == ByteModelTable::kInvalid) return ERR_BAD_DATA;
    status = AppendSample(second.predictor.Step(uint8_t(r1)));
    if (status != ERR_NONE) return status;
    context = uint8_t(r1);
  }
  return FlushSamples();
}

ErrorCode Method5Decoder::AppendSample(uint8_t sample) {
  output_[fill_++] = sample;
  // Flushing the moment the buffer fills means the next store always has room.
  return fill_ == output_.Count() ? FlushSamples() : ERR_NONE;
}

ErrorCode Method5Decoder::Emit(const uint8_t* data, size_t size) {
  EntryCounters& counters = host_.Counters();
  // The stream's lengths come from the packed data; one that would write more than the entry holds is
  // damaged, and stopping here keeps a few bytes from filling the disk.
  if (size > counters.toWrite) return ERR_BAD_DATA;
  counters.toWrite -= size;
  if (!host_.WriteOutput(data, size)) return ERR_WRITE;
  counters.crc = UpdateCrc32(counters.crc, data, size);
  return ERR_NONE;
}

ErrorCode Method5Decoder::FlushSamples() {
  // Even with nothing buffered, the stored status is returned, so a stream that ends in damage
  // still reports it.
  if (fill_ == 0) return Status();
  const size_t size = fill_;
  // fill_ is cleared before the write, so a failed Emit leaves nothing to write again.
  fill_ = 0;
  const ErrorCode status = Emit(output_.Data(), size);
  if (status != ERR_NONE) return status;
  EntryCounters& counters = host_.Counters();
  // Only sample data moves the progress counters; raw bytes pass through Emit alone.
  counters.done += size;
  counters.lastStep = uint32_t(size);
  if (!host_.ReportProgress()) return ERR_CANCELLED;
  return Status();
}

}  // namespace kvr
