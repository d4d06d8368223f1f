// Blowfish: the published vectors (halves read big-endian there, so their bytes are reversed here),
// round trips, key length limits, and agreement with OpenSSL on random keys of every allowed length.
#define OPENSSL_SUPPRESS_DEPRECATED  // the block functions are the only way to reach Blowfish in OpenSSL 3
#include "crypto/blowfish.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <algorithm>

#include "crypto/pi_digits.h"
#include "crypto_test_support.h"

namespace kvr {
namespace {

using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::ToHex;

// Converts between the usual big-endian halves and this system's little-endian ones.
Bytes SwapHalves(Bytes block) {
  std::reverse(block.begin(), block.begin() + 4);
  std::reverse(block.begin() + 4, block.begin() + 8);
  return block;
}

BlowfishSchedule Schedule(const Bytes& key) {
  BlowfishSchedule schedule;
  EXPECT_TRUE(BlowfishSetKey(schedule, key.data(), key.size()));
  return schedule;
}

TEST(Blowfish, PassesThePublishedVectorsWithSwappedHalves) {
  struct Case {
    Bytes key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {FromHex("0000000000000000"), "0000000000000000", "4ef997456198dd78"},
      {FromHex("ffffffffffffffff"), "ffffffffffffffff", "51866fd5b85ecb8a"},
      {crypto_test::AsBytes("abcdefghijklmnopqrstuvwxyz"), "424c4f5746495348", "324ed0fef413a203"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cipher);
    const BlowfishSchedule schedule = Schedule(c.key);
    Bytes block = SwapHalves(FromHex(c.plain));
    BlowfishEncryptBlock(block.data(), schedule);
    EXPECT_EQ(ToHex(SwapHalves(block)), c.cipher);
    BlowfishDecryptBlock(block.data(), schedule);
    EXPECT_EQ(ToHex(SwapHalves(block)), c.plain);
  }
}

TEST(Blowfish, ReadsTheHalvesLittleEndian) {
  // The all-zero vector again, this time with bytes laid out as this system stores them.
  const BlowfishSchedule schedule = Schedule(Bytes(8, 0));
  Bytes block = FromHex("4597f94e78dd9861");
  BlowfishDecryptBlock(block.data(), schedule);
  EXPECT_EQ(block, Bytes(8, 0));
}

TEST(Blowfish, RefusesEmptyAndOverlongKeys) {
  const Bytes key(kBlowfishMaxKeyLength + 1, 1);
  BlowfishSchedule schedule;
  EXPECT_FALSE(BlowfishSetKey(schedule, key.data(), 0));
  EXPECT_FALSE(BlowfishSetKey(schedule, key.data(), key.size()));
  EXPECT_TRUE(BlowfishSetKey(schedule, key.data(), kBlowfishMaxKeyLength));
}

TEST(Blowfish, ComputesTheDigitsOfPi) {
  uint32_t words[kPiMaxFractionWords];
  PiFractionWords(words, kPiMaxFractionWords);
  EXPECT_EQ(words[0], 0x243F6A88u);
  EXPECT_EQ(words[1], 0x85A308D3u);
  EXPECT_EQ(words[17], 0x8979FB1Bu);  // the last initial subkey
}

TEST(Blowfish, AgreesWithOpensslOnRandomKeys) {
  crypto_test::RandomBytes random(0xB10F);
  constexpr int kKeys = 2000;
  for (int i = 0; i < kKeys; ++i) {
    const Bytes key = random.Get(random.Between(1, kBlowfishMaxKeyLength));
    const Bytes plain = random.Get(kBlowfishBlockSize);
    BF_KEY reference;
    BF_set_key(&reference, int(key.size()), key.data());
    Bytes expected(kBlowfishBlockSize);
    BF_ecb_encrypt(plain.data(), expected.data(), &reference, BF_ENCRYPT);

    const BlowfishSchedule schedule = Schedule(key);
    Bytes block = SwapHalves(plain);
    BlowfishEncryptBlock(block.data(), schedule);
    ASSERT_EQ(ToHex(SwapHalves(block)), ToHex(expected)) << "key " << ToHex(key);
    BlowfishDecryptBlock(block.data(), schedule);
    ASSERT_EQ(SwapHalves(block), plain);
  }
}

}  // namespace
}  // namespace kvr
