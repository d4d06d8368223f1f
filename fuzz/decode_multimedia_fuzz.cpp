// The decoder of method 5 on its own, over packed bytes and parameters chosen by the fuzzer.
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::fuzz::FuzzDecoder(kvr::MethodFamily::Multimedia, data, size);
  return 0;
}
