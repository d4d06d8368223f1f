// Method 6 streams must not change when the model's code does: the same input packs to the same
// bytes (size and checksum recorded below), and those bytes decode to the input. Between them the
// cases cover binary, first and masked contexts, rescaling, merge passes, units borrowed from the
// text area, restarts and a solid run that continues the model.
#include <gtest/gtest.h>

#include "archiver/ppm/ppm_test_support.h"
#include "util/crc32.h"

namespace kvr::test {
namespace {

struct StreamCase {
  const char* name;
  std::vector<std::string> entries;  // more than one: a solid run
  int order;
  uint32_t megabytes;
  size_t packedSize;   // all entries
  uint32_t packedCrc;  // CRC-32 over the packed entries in order
};

std::vector<StreamCase> Cases() {
  return {
      {"text order 2", {PseudoText(120000, 21)}, 2, 4, 13180, 0x930032E9},
      {"text order 6", {PseudoText(120000, 21)}, 6, 4, 10908, 0x376B667D},
      {"mixed order 16", {PseudoText(90000, 22) + Structured(50000) + RandomBytes(20000, 23)}, 16, 8, 54804, 0xF0D2B6F1},
      {"mixed order 64", {Structured(40000) + PseudoText(90000, 24)}, 64, 16, 27976, 0xCE848A73},
      {"exhausted memory", {PseudoText(500000, 25) + RandomBytes(100000, 26) + PseudoText(150000, 27)}, 16, 1, 168768, 0xDD8EE860},
      {"full text area", {RandomBytes(200000, 28)}, 2, 1, 204808, 0xD6551A66},
      {"solid run", {PseudoText(60000, 29), Structured(30000), "", PseudoText(40000, 30)}, 8, 2, 23628, 0xBCBCEFA3},
  };
}

TEST(PpmStreamIdentity, KnownInputsPackAndDecodeToRecordedStreams) {
  for (const StreamCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Method6Encoder encoder(PpmEncoderOptions{c.order, c.megabytes});
    FakeHost host;
    Method6Decoder decoder(host);
    size_t packedSize = 0;
    uint32_t crc = 0;
    for (const std::string& text : c.entries) {
      const std::vector<uint8_t> data = Bytes(text);
      std::vector<uint8_t> packed;
      ASSERT_EQ(encoder.Encode(Method6Request(c.entries.size() > 1), data, packed), ERR_NONE);
      packedSize += packed.size();
      crc = UpdateCrc32(crc, packed.data(), packed.size());
      ASSERT_EQ(DecodeOne(decoder, host, packed, data.size()), ERR_NONE);
      EXPECT_TRUE(host.output == data);
    }
    EXPECT_EQ(packedSize, c.packedSize);
    EXPECT_EQ(crc, c.packedCrc);
  }
}

}  // namespace
}  // namespace kvr::test
