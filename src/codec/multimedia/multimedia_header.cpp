// Field layout of the method-5 parameter header.
#include "codec/multimedia/multimedia_header.h"

#include "format/little_endian.h"

namespace kvr {
namespace {

// Head, tail and data counts take four bytes each; channels, bits per sample and options take one
// byte each.
constexpr uint32_t kHeadOffset = 0;
constexpr uint32_t kTailOffset = 4;
constexpr uint32_t kDataOffset = 8;
constexpr uint32_t kChannelsOffset = 12;
constexpr uint32_t kBitsOffset = 13;
constexpr uint32_t kOptionsOffset = 14;

}  // namespace

MultimediaHeader ParseMultimediaHeader(const uint8_t (&bytes)[kMultimediaHeaderBytes]) {
  MultimediaHeader header;
  // Reinterpreted as signed, so a stored value at or above 2^31 becomes negative and means no raw
  // bytes.
  header.headLength = int32_t(LoadLe32(bytes + kHeadOffset));
  header.tailLength = int32_t(LoadLe32(bytes + kTailOffset));
  header.dataLength = LoadLe32(bytes + kDataOffset);
  header.channels = bytes[kChannelsOffset];
  header.bitsPerSample = bytes[kBitsOffset];
  header.options = bytes[kOptionsOffset];
  return header;
}

}  // namespace kvr
