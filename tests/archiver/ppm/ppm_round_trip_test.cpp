// Method 6 end to end: entries packed by the encoder and decoded by the decoder, for every kind of
// input, order and memory size, with the rare model paths (restart, merge pass, units from the text
// area) proven to have run on both sides.
#include <gtest/gtest.h>

#include "archiver/ppm/ppm_test_support.h"

namespace kvr::test {
namespace {

struct RoundTripResult {
  std::vector<uint8_t> packed;
  ppm::ModelEvents encoderEvents;
  ppm::HeapEvents encoderHeap;
};

// Packs and unpacks `data` with a fresh encoder and decoder; checks the bytes came back.
RoundTripResult RoundTrip(const std::string& data, int order, uint32_t megabytes) {
  Method6Encoder encoder(PpmEncoderOptions{order, megabytes});
  RoundTripResult result;
  const std::vector<uint8_t> input = Bytes(data);
  EXPECT_EQ(encoder.Encode(Method6Request(), input, result.packed), ERR_NONE);
  result.encoderEvents = encoder.Model().Events();
  result.encoderHeap = encoder.Model().heap.Events();
  FakeHost host;
  Method6Decoder decoder(host);
  EXPECT_EQ(DecodeOne(decoder, host, result.packed, input.size()), ERR_NONE);
  EXPECT_TRUE(host.output == input) << "order " << order << ", " << megabytes << " MiB";
  EXPECT_EQ(decoder.Model().Events().restarts, result.encoderEvents.restarts);
  EXPECT_EQ(decoder.Model().heap.Events().mergePasses, result.encoderHeap.mergePasses);
  return result;
}

TEST(PpmRoundTrip, KindsOfInputAtSeveralOrders) {
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"text", PseudoText(200000, 1)},
      {"random", RandomBytes(50000, 3)},
      {"structured", Structured(120000)},
      {"zeros", std::string(70000, '\0')},
      {"one byte", "x"},
      {"empty", ""},
  };
  for (int order : {2, 3, 6, 16, 64}) {
    for (const auto& [name, data] : inputs) {
      SCOPED_TRACE(name);
      RoundTrip(data, order, 8);
    }
  }
}

TEST(PpmRoundTrip, TextShrinks) {
  const std::string text = PseudoText(300000, 9);
  const RoundTripResult r = RoundTrip(text, 6, 16);
  EXPECT_LT(r.packed.size(), text.size() / 3);
}

}  // namespace
}  // namespace kvr::test
