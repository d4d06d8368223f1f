// Encoder to decoder for every method: the fuzzer picks the method, its options, the filters and the
// data (one entry, or two where the second is solid); whatever an encoder accepts must decode to the
// same bytes with the same CRC, else the target aborts.
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "archiver/lz/filter_choice.h"
#include "archiver/lz/huffman_lz_encoder.h"
#include "archiver/lz/range_lz_encoder.h"
#include "archiver/multimedia/method5_encoder.h"
#include "archiver/ppm/method6_encoder.h"
#include "codec/decoder.h"
#include "format/methods.h"
#include "fuzz_bytes.h"
#include "memory_host.h"

namespace {

using namespace kvr;

// The method is the first byte modulo 8, so values 0 to 7.
constexpr uint32_t kMethods = 8;           // 0 is stored and has no encoder; it picks method 7 here
constexpr uint32_t kDictionaryCodes = 4;   // windows of 32 to 256 KiB keep the encoders quick
constexpr uint32_t kLevels = 9;
constexpr uint32_t kPpmMemoryCodes = 8;    // 1 to 8 MiB
constexpr uint32_t kDeltaTypes = 3;
constexpr uint32_t kDeltaChannels = 4;
constexpr uint32_t kSmallestWindow = 32768;

namespace setting {
constexpr uint8_t kFilterHeader = 0x01;
constexpr uint8_t kX86 = 0x02;
constexpr uint8_t kDelta = 0x04;
constexpr uint8_t kImage = 0x08;
constexpr uint8_t kSecondEntry = 0x10;
constexpr uint8_t kGrow = 0x20;
}  // namespace setting

// Delta takes precedence over image when both bits are set, while x86 can go with either. Bytes
// are read only for the filter chosen, so that choice shifts where the entry data begins. Delta
// type is 0 to 2 and channels are 1 to 4.
LzFilterChoice FilterChoice(uint8_t settings, fuzz::FuzzBytes& in) {
  LzFilterChoice choice;
  choice.x86 = settings & setting::kX86;
  if (settings & setting::kDelta) {
    LzDeltaFilter delta;
    delta.type = uint8_t(in.Byte() % kDeltaTypes);
    delta.channels = uint8_t(1 + in.Byte() % kDeltaChannels);
    delta.startOffset = in.Number(2);
    choice.delta = delta;
  } else if (settings & setting::kImage) {
    LzImageFilter image;
    image.width = in.Number(2);
    image.startOffset = in.Number(2);
    image.initialPeriod = in.Byte();
    image.maxPeriod = in.Number(2);
    image.grow = settings & setting::kGrow;
    choice.image = image;
  }
  return choice;
}

std::unique_ptr<MethodEncoder> MakeEncoder(uint32_t method, uint8_t settings, fuzz::FuzzBytes& in) {
  switch (method) {
    case method::kMultimedia: return std::make_unique<Method5Encoder>();
    case method::kPpm: {
      PpmEncoderOptions options;
      // The order falls in kMinOrder to kMinOrder + kMaxOrder - 2.
      options.order = PpmEncoderOptions::kMinOrder + int(in.Byte()) % (PpmEncoderOptions::kMaxOrder - 1);
      options.memoryMegabytes = 1 + in.Byte() % kPpmMemoryCodes;
      return std::make_unique<Method6Encoder>(options);
    }
    case method::kRangeLz: {
      RangeLzOptions options;
      options.level = 1 + in.Byte() % kLevels;
      options.filter = FilterChoice(settings, in);
      return std::make_unique<RangeLzEncoder>(options);
    }
    // Every method that is not 5, 6 or 7 (here 1 to 4) gets the Huffman LZ encoder.
    default: {
      HuffmanLzOptions options;
      options.filter = FilterChoice(settings, in);
      return std::make_unique<HuffmanLzEncoder>(options);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzBytes in(data, size);
  // Input is read in a fixed order: method, settings, dictionary code, first entry size (only for
  // two entries), encoder options, then the entry bytes.
  uint32_t method = in.Byte() % kMethods;
  if (method == 0) method = method::kRangeLz;
  const uint8_t settings = in.Byte();
  const uint8_t dictionaryCode = uint8_t(in.Byte() % kDictionaryCodes);
  const bool twoEntries = settings & setting::kSecondEntry;
  // Two bytes, so 0 to 65535. Take clips this to what is left.
  const size_t firstSize = twoEntries ? in.Number(2) : 0;
  std::unique_ptr<MethodEncoder> encoder = MakeEncoder(method, settings, in);
  MethodFamily family;
  // Each method 1 to 7 must map to a decoder family, or the target aborts.
  if (!MethodFamilyOf(method, family)) std::abort();
  fuzz::MemoryHost host;
  // One decoder serves both entries, so the solid second entry continues from the first one's
  // state.
  std::unique_ptr<EntryDecoder> decoder = CreateEntryDecoder(family, host);
  for (int e = 0; e < (twoEntries ? 2 : 1); ++e) {
    const std::span<const uint8_t> entry = twoEntries && e == 0 ? in.Take(firstSize) : in.Rest();
    const EncodeRequest request{uint8_t(method), dictionaryCode, uint8_t(settings & setting::kFilterHeader), e > 0};
    std::vector<uint8_t> packed;
    // An encoder refusal ends the input without a check.
    if (encoder->Encode(request, entry, packed) != ERR_NONE) return 0;  // refused: nothing to check
    // Resets the output, counters and CRC register for each entry.
    host.BeginEntry(packed, entry.size());
    // The solid value 4 marks the second entry. The window is 32768 << code, so code 3 gives
    // 262144 bytes.
    decoder->DecodeEntry(DecodeParameters{method, request.filterHeader, e > 0 ? 4u : 0u,
                                          kSmallestWindow << dictionaryCode});
    const std::span<const uint8_t> prefix = encoder->CrcPrefix();
    // The expected CRC runs first over the encoder's prefix bytes and then over the entry,
    // starting from the preset.
    const uint32_t crc = UpdateCrc32(UpdateCrc32(kCrcPreset, prefix.data(), prefix.size()), entry.data(), entry.size());
    // Aborts on a decoder error, a wrong length, differing bytes or a CRC mismatch.
    if (host.GetErrorCode() != ERR_NONE || host.output.size() != entry.size() ||
        !std::equal(entry.begin(), entry.end(), host.output.begin()) || host.Counters().crc != crc)
      std::abort();
  }
  return 0;
}
