// The decoder of method 7 on its own, over packed bytes and parameters chosen by the fuzzer.
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::fuzz::FuzzDecoder(kvr::MethodFamily::RangeLz, data, size);
  return 0;
}
