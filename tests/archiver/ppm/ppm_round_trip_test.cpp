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
      {"text", PseudoText(100000, 1)},
      {"random", RandomBytes(50000, 3)},
      {"structured", Structured(60000)},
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

TEST(PpmRoundTrip, SmallestAndLargeMemory) {
  const std::string data = PseudoText(60000, 4) + Structured(40000);
  for (uint32_t megabytes : {1u, 256u}) RoundTrip(data, 8, megabytes);
}

// 1 MiB of model memory and inputs far larger than it: the gap runs out (merge passes), the lists
// run dry (units from the text area) and memory runs out (restarts). Encoder and decoder must take
// each of these paths at the same symbols, or the output would differ.
TEST(PpmRoundTrip, ExhaustedMemoryMergesBorrowsAndRestarts) {
  const std::string text = PseudoText(700000, 5) + RandomBytes(150000, 6) + PseudoText(200000, 7);
  const RoundTripResult r = RoundTrip(text, 16, 1);
  EXPECT_GT(r.encoderEvents.restarts, 1u);
  EXPECT_GT(r.encoderHeap.mergePasses, 1u);
  EXPECT_GT(r.encoderHeap.textAreaBlocks, 0u);
  EXPECT_GT(r.encoderEvents.rescales, 0u);
}

// Random data fills the text area before the units run out: that restart comes from step 3 of the
// update.
TEST(PpmRoundTrip, FullTextAreaRestarts) {
  const RoundTripResult r = RoundTrip(RandomBytes(250000, 8), 2, 1);
  EXPECT_GT(r.encoderEvents.restarts, 0u);
}

TEST(PpmRoundTrip, TextShrinks) {
  const std::string text = PseudoText(300000, 9);
  const RoundTripResult r = RoundTrip(text, 6, 16);
  EXPECT_LT(r.packed.size(), text.size() / 3);
}

}  // namespace
}  // namespace kvr::test

namespace kvr::test {
namespace {

struct Entry {
  std::vector<uint8_t> data;
  std::vector<uint8_t> packed;
};

// Packs entries in order with one encoder (solid: each continues the model) and decodes them in
// order with one decoder, as one run of the extraction driver does.
void SolidRun(std::vector<Entry>& entries, bool solid, const PpmEncoderOptions& options) {
  Method6Encoder encoder(options);
  for (Entry& e : entries) ASSERT_EQ(encoder.Encode(Method6Request(solid), e.data, e.packed), ERR_NONE);
  FakeHost host;
  Method6Decoder decoder(host);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(DecodeOne(decoder, host, entries[i].packed, entries[i].data.size()), ERR_NONE) << i;
    EXPECT_TRUE(host.output == entries[i].data) << "entry " << i;
  }
}

TEST(PpmSolid, EntriesContinueTheModel) {
  std::vector<Entry> entries = {{Bytes(PseudoText(80000, 11)), {}},
                                {{}, {}},
                                {Bytes(PseudoText(3000, 19)), {}},
                                {Bytes(Structured(30000)), {}},
                                {Bytes(PseudoText(50000, 12)), {}}};
  SolidRun(entries, true, {6, 4});
  // A short text costs far less in a model that has already learnt the words.
  std::vector<Entry> apart = entries;
  SolidRun(apart, false, {6, 4});
  EXPECT_LT(entries[2].packed.size() * 4, apart[2].packed.size() * 3);
  EXPECT_EQ(apart[0].packed, entries[0].packed);
}

TEST(PpmSolid, ContinuedModelAcrossRestarts) {
  std::vector<Entry> entries = {{Bytes(RandomBytes(200000, 13)), {}}, {Bytes(PseudoText(150000, 14)), {}},
                                {Bytes(RandomBytes(150000, 15)), {}}};
  SolidRun(entries, true, {12, 1});
}

// Decoder-side edge cases of the stream and of the output chunks.
TEST(PpmDecoder, ChunkBoundariesAndEmptyEntries) {
  for (size_t size : {size_t(0), size_t(1), size_t(262144), size_t(262145)}) {
    const std::vector<uint8_t> data = Bytes(PseudoText(size, 16));
    Method6Encoder encoder(PpmEncoderOptions{4, 2});
    std::vector<uint8_t> packed;
    ASSERT_EQ(encoder.Encode(Method6Request(), data, packed), ERR_NONE);
    FakeHost host;
    Method6Decoder decoder(host);
    EXPECT_EQ(DecodeOne(decoder, host, packed, size), ERR_NONE);
    EXPECT_TRUE(host.output == data);
    std::vector<size_t> expected;
    for (size_t left = size; left > 0; left -= std::min<size_t>(left, 262144)) expected.push_back(std::min<size_t>(left, 262144));
    EXPECT_EQ(host.blocks, expected);
    EXPECT_EQ(host.progressReports, int(expected.size()));
  }
}

TEST(PpmDecoder, FilterHeaderComesFirst) {
  const std::vector<uint8_t> data = Bytes(PseudoText(5000, 17));
  Method6Encoder encoder;
  std::vector<uint8_t> packed;
  ASSERT_EQ(encoder.Encode(Method6Request(false, 1), data, packed), ERR_NONE);
  FakeHost host;
  Method6Decoder decoder(host);
  EXPECT_EQ(DecodeOne(decoder, host, packed, data.size(), 1), ERR_NONE);
  EXPECT_TRUE(host.output == data);
}

// A range coder that writes the stream parameters by hand, to build streams the encoder won't.
std::vector<uint8_t> ParametersOnly(uint32_t continueFlag, uint32_t order, uint32_t megabytes) {
  BitWriter bits;
  TestRangeEncoder coder(bits);
  coder.Encode(continueFlag, 1, 2);
  if (continueFlag == 0) {
    for (int i = 7; i >= 0; --i) coder.Encode((order >> i) & 1, 1, 2);
    for (int i = 9; i >= 0; --i) coder.Encode((megabytes >> i) & 1, 1, 2);
  }
  coder.Finish();
  std::vector<uint8_t> out = bits.Finish();
  out.resize(out.size() + 64, 0);
  return out;
}

TEST(PpmDecoder, InvalidModelRequestsFailAsCrcErrors) {
  FakeHost host;
  Method6Decoder decoder(host);
  // Continuing before any model exists.
  EXPECT_EQ(DecodeOne(decoder, host, ParametersOnly(1, 0, 0), 10), ERR_CRC);
  // Memory 0: no root fits.
  EXPECT_EQ(DecodeOne(decoder, host, ParametersOnly(0, 6, 0), 10), ERR_CRC);
  // Order 0 asks to continue, but no model was built in this heap.
  EXPECT_EQ(DecodeOne(decoder, host, ParametersOnly(0, 0, 2), 10), ERR_CRC);
  // A new model then decodes normally, even with nothing to decode.
  EXPECT_EQ(DecodeOne(decoder, host, ParametersOnly(0, 6, 2), 0), ERR_NONE);
  // Order 1 continues it (same memory); a different memory size replaces the heap and the model.
  EXPECT_EQ(DecodeOne(decoder, host, ParametersOnly(0, 1, 2), 0), ERR_NONE);
  EXPECT_EQ(DecodeOne(decoder, host, ParametersOnly(0, 1, 3), 0), ERR_CRC);
}

// Damaged streams: flipped bytes and truncation must end in ERR_CRC or in wrong bytes (which the
// driver's CRC check reports), never in a crash; and the same decoder object must decode the next
// entry that starts a new model.
TEST(PpmDecoder, DamagedStreamsFailCleanlyAndTheNextEntryDecodes) {
  const std::vector<uint8_t> data = Bytes(PseudoText(100000, 18) + Structured(20000));
  Method6Encoder encoder(PpmEncoderOptions{8, 1});
  std::vector<uint8_t> packed;
  ASSERT_EQ(encoder.Encode(Method6Request(), data, packed), ERR_NONE);
  FakeHost host;
  Method6Decoder decoder(host);
  uint32_t seed = 99;
  int failures = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> damaged = packed;
    seed = seed * 1103515245u + 12345u;
    if (round % 4 == 3) {
      damaged.resize((seed >> 8) % damaged.size());
    } else {
      for (int k = 0; k < 1 + round % 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        damaged[(seed >> 8) % damaged.size()] ^= uint8_t(1 + (seed & 0x7F));
      }
    }
    const ErrorCode code = DecodeOne(decoder, host, damaged, data.size());
    EXPECT_TRUE(code == ERR_NONE || code == ERR_CRC) << code;
    if (code == ERR_CRC) ++failures;
    if (code == ERR_NONE) {
      EXPECT_EQ(host.output.size(), data.size());
    }
    ASSERT_EQ(DecodeOne(decoder, host, packed, data.size()), ERR_NONE) << "round " << round;
    ASSERT_TRUE(host.output == data);
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace kvr::test
