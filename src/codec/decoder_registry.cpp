// Maps methods to decoder families and creates the decoders this build provides.
#include "codec/decoder.h"

#include "codec/lz/huffman_lz_decoder.h"
#include "codec/lz/range_lz_decoder.h"
#include "codec/multimedia/method5_decoder.h"
#include "codec/ppm/method6_decoder.h"
#include "format/methods.h"

namespace kvr {

bool MethodFamilyOf(uint32_t method, MethodFamily& family) {
  if (method >= method::kFirstHuffmanLz && method <= method::kLastHuffmanLz) {
    family = MethodFamily::HuffmanLz;
    return true;
  }
  switch (method) {
    case method::kMultimedia: family = MethodFamily::Multimedia; return true;
    case method::kPpm: family = MethodFamily::Ppm; return true;
    case method::kRangeLz: family = MethodFamily::RangeLz; return true;
    default: return false;
  }
}

// Creation itself allocates little; the large parts are allocated by the first entry, which reports
// ERR_NO_MEMORY through the host when they can't be had.
std::unique_ptr<EntryDecoder> CreateEntryDecoder(MethodFamily family, DecoderHost& host) {
  switch (family) {
    case MethodFamily::HuffmanLz: return std::make_unique<HuffmanLzDecoder>(host);
    case MethodFamily::Multimedia: return std::make_unique<Method5Decoder>(host);
    case MethodFamily::Ppm: return std::make_unique<Method6Decoder>(host);
    case MethodFamily::RangeLz: return std::make_unique<RangeLzDecoder>(host);
    default: return nullptr;  // not available in this build yet
  }
}

}  // namespace kvr
