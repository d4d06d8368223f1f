// The decoder of methods 1 to 4 on its own, over packed bytes and parameters chosen by the fuzzer.
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::fuzz::FuzzDecoder(kvr::MethodFamily::HuffmanLz, data, size);
  return 0;
}
