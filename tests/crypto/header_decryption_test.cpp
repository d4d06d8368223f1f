// Directory decryption: the key is the MD5 of at most 272 password bytes, and blocks encrypted by
// OpenSSL's Blowfish with that key (halves swapped to this system's byte order) come back.
#define OPENSSL_SUPPRESS_DEPRECATED  // the block functions are the only way to reach Blowfish in OpenSSL 3
#include "crypto/header_decryption.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <algorithm>

#include "crypto_test_support.h"

namespace kvr {
namespace {

using crypto_test::AsBytes;
using crypto_test::Bytes;
using crypto_test::ToHex;

Bytes DirectoryKey(const Bytes& password) {
  uint8_t key[kMd5DigestSize];
  DeriveDirectoryKey(password.data(), password.size(), key);
  return Bytes(key, key + sizeof key);
}

TEST(HeaderDecryption, KeyIsTheMd5OfAtMost272PasswordBytes) {
  EXPECT_EQ(ToHex(DirectoryKey(AsBytes("abc"))), "900150983cd24fb0d6963f7d28e17f72");
  const Bytes longPassword = crypto_test::RandomBytes(272).Get(kPasswordBufferSize + 10);
  const Bytes head(longPassword.begin(), longPassword.begin() + kPasswordBufferSize);
  EXPECT_EQ(DirectoryKey(longPassword), DirectoryKey(head));
}

// Encrypts like the archive writer: Blowfish ECB, each half stored little-endian.
Bytes EncryptHeader(const Bytes& password, Bytes data) {
  const Bytes key = DirectoryKey(password);
  BF_KEY schedule;
  BF_set_key(&schedule, int(key.size()), key.data());
  for (size_t at = 0; at < data.size(); at += 8) {
    std::reverse(&data[at], &data[at + 4]);
    std::reverse(&data[at + 4], &data[at + 8]);
    BF_ecb_encrypt(&data[at], &data[at], &schedule, BF_ENCRYPT);
    std::reverse(&data[at], &data[at + 4]);
    std::reverse(&data[at + 4], &data[at + 8]);
  }
  return data;
}

TEST(HeaderDecryption, UndoesTheWritersEncryption) {
  crypto_test::RandomBytes random(0xD1);
  constexpr int kBlocks = 300;
  for (int i = 0; i < kBlocks; ++i) {
    const Bytes password = random.Get(random.Between(0, 40));
    const Bytes plain = random.Get(8 * random.Between(1, 70));
    Bytes data = EncryptHeader(password, plain);
    DecryptHeaderBytes(password.data(), password.size(), data.data(), data.size(), data.size());
    ASSERT_EQ(ToHex(data), ToHex(plain)) << "password " << ToHex(password);
  }
}

TEST(HeaderDecryption, APartialLastBlockNeedsRoomInTheBuffer) {
  const Bytes password = AsBytes("dir");
  const Bytes plain = crypto_test::RandomBytes(8).Get(16);
  const Bytes cipher = EncryptHeader(password, plain);
  Bytes data = cipher;
  DecryptHeaderBytes(password.data(), password.size(), data.data(), 9, data.size());
  EXPECT_EQ(data, plain);
  data = cipher;
  DecryptHeaderBytes(password.data(), password.size(), data.data(), 9, 9);
  EXPECT_EQ(ToHex(data.data(), 8), ToHex(plain.data(), 8));
  EXPECT_EQ(ToHex(data.data() + 8, 8), ToHex(cipher.data() + 8, 8));
}

}  // namespace
}  // namespace kvr
