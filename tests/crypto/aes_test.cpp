// AES decryption: the FIPS-197 appendix C examples, the schedule's refusals, and agreement with
// OpenSSL on random keys and blocks of all three key sizes.
#include "crypto/aes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "crypto_test_support.h"

namespace kvr {
namespace {

using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::ToHex;

// Decrypts in place, one block at a time, so the data's length is expected to be a whole number of
// blocks.
Bytes DecryptBlocks(const Bytes& key, Bytes data) {
  AesSchedule schedule;
  EXPECT_TRUE(AesSetKey(schedule, key.data(), key.size(), AesDirection::kDecrypt));
  for (size_t at = 0; at < data.size(); at += kAesBlockSize) AesDecryptBlock(&data[at], &data[at], schedule);
  return data;
}

TEST(Aes, DecryptsTheStandardExamples) {
  struct Case {
    const char* key;
    const char* cipherText;
  };
  // All three keys, of 16, 24 and 32 bytes, decrypt their cipher text to the same plain block.
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ToHex(DecryptBlocks(FromHex(c.key), FromHex(c.cipherText))), "00112233445566778899aabbccddeeff");
  }
}

TEST(Aes, RefusesOtherKeyLengthsAndOtherDirections) {
  const Bytes key(33, 7);
  AesSchedule schedule;
  // The lengths sit on both sides of the accepted 16, 24 and 32; each refusal must leave the round
  // count at 0.
  for (size_t length : {0, 15, 17, 31, 33}) {
    EXPECT_FALSE(AesSetKey(schedule, key.data(), length, AesDirection::kDecrypt)) << length;
    EXPECT_EQ(schedule.rounds, 0u);
  }
  // A schedule built for encryption leaves the block alone.
  ASSERT_TRUE(AesSetKey(schedule, key.data(), 16, AesDirection::kEncrypt));
  const Bytes input(kAesBlockSize, 0x5A);
  Bytes output(kAesBlockSize, 0);
  // The output starts as zeros, and the expectation is that it is never written.
  AesDecryptBlock(input.data(), output.data(), schedule);
  EXPECT_EQ(output, Bytes(kAesBlockSize, 0));
}

Bytes OpensslEcbEncrypt(const Bytes& key, const Bytes& plain) {
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // Room for one extra block is kept for the final call, though with padding off the output
  // matches the input's length.
  Bytes out(plain.size() + kAesBlockSize);
  int length = 0;
  int last = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(context, cipher, nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(context, 0);
  EXPECT_EQ(EVP_EncryptUpdate(context, out.data(), &length, plain.data(), int(plain.size())), 1);
  EXPECT_EQ(EVP_EncryptFinal_ex(context, out.data() + length, &last), 1);
  EVP_CIPHER_CTX_free(context);
  out.resize(size_t(length + last));
  return out;
}

TEST(Aes, UndoesOpensslEncryptionOnRandomKeys) {
  crypto_test::RandomBytes random(0xAE5);
  constexpr int kKeys = 3000;
  for (int i = 0; i < kKeys; ++i) {
    // Key lengths cycle through 16, 24 and 32 bytes with i, and each message spans one to eight
    // blocks.
    const Bytes key = random.Get(size_t(16 + 8 * (i % 3)));
    const Bytes plain = random.Get(kAesBlockSize * random.Between(1, 8));
    ASSERT_EQ(ToHex(DecryptBlocks(key, OpensslEcbEncrypt(key, plain))), ToHex(plain)) << "key " << ToHex(key);
  }
}

}  // namespace
}  // namespace kvr
