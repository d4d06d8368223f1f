// Maps methods to decoder families and creates the decoders this build provides.
#include "codec/decoder.h"

#include "codec/lz/huffman_lz_decoder.h"
#include "codec/lz/range_lz_decoder.h"

namespace kvr {

bool MethodFamilyOf(uint32_t method, MethodFamily& family) {
  switch (method) {
    case 1: case 2: case 3: case 4: family = MethodFamily::HuffmanLz; return true;
    case 5: family = MethodFamily::Multimedia; return true;
    case 6: family = MethodFamily::Ppm; return true;
    case 7: family = MethodFamily::RangeLz; return true;
    default: return false;
  }
}

// Creation itself allocates little; the large parts are allocated by the first entry, which reports
// ERR_NO_MEMORY through the host when they can't be had.
std::unique_ptr<EntryDecoder> CreateEntryDecoder(MethodFamily family, DecoderHost& host) {
  switch (family) {
    case MethodFamily::HuffmanLz: return std::make_unique<HuffmanLzDecoder>(host);
    case MethodFamily::RangeLz: return std::make_unique<RangeLzDecoder>(host);
    default: return nullptr;  // not available in this build yet
  }
}

}  // namespace kvr
