// Maps methods to decoder families and creates the decoders this build provides.
#include "codec/decoder.h"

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

std::unique_ptr<EntryDecoder> CreateEntryDecoder(MethodFamily /*family*/, DecoderHost& /*host*/) {
  return nullptr;  // no compressed method is available yet
}

}  // namespace kvr
