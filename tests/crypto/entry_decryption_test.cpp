// Entry keys of kinds 1 and 2 (empty passwords included) and ECB decryption of entry data in requests
// of whole and partial blocks, checked against OpenSSL encrypting with the same derived key.
#include "crypto/entry_decryption.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "crypto_test_support.h"

namespace kvr {
namespace {

using crypto_test::AsBytes;
using crypto_test::Bytes;
using crypto_test::ToHex;

// Derives the key for the given kind and password, expecting success, and returns only the key's
// first length bytes as hex.
std::string KeyHex(int32_t kind, const std::string& password) {
  EntryKey key;
  const Bytes bytes = AsBytes(password);
  EXPECT_TRUE(DeriveEntryKey(kind, bytes.data(), bytes.size(), key));
  return ToHex(key.bytes, key.length);
}

TEST(EntryDecryption, DerivesKeysByKind) {
  EXPECT_EQ(KeyHex(kEntryAes128, "abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(KeyHex(kEntryAes128, ""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(KeyHex(kEntryAes256, "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(KeyHex(kEntryAes256, ""), std::string(64, '0'));
  EntryKey key;
  // Kinds other than the two entry kinds are refused before the password is read, so a null
  // pointer with length 0 is enough.
  for (int32_t kind : {0, 3, 4, -1}) EXPECT_FALSE(DeriveEntryKey(kind, nullptr, 0, key)) << kind;
}

TEST(EntryDecryption, RefusesOtherKinds) {
  AesSchedule schedule;
  schedule.rounds = 99;
  // The round count is preset to 99 so that the check below can see it being reset by the refused
  // call.
  EXPECT_EQ(SetUpEntryCipher(schedule, 4, nullptr, 0), ERR_UNSUPPORTED);
  EXPECT_EQ(schedule.rounds, 0u);  // zeroed before anything else
}

// Encrypts with the same derived key as the code under test. With padding off and a plain text of
// whole blocks, EncryptUpdate writes everything, so no final call is made.
Bytes OpensslEncrypt(int32_t kind, const std::string& password, const Bytes& plain) {
  EntryKey key;
  const Bytes bytes = AsBytes(password);
  DeriveEntryKey(kind, bytes.data(), bytes.size(), key);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(context, kind == kEntryAes128 ? EVP_aes_128_ecb() : EVP_aes_256_ecb(), nullptr, key.bytes,
                     nullptr);
  EVP_CIPHER_CTX_set_padding(context, 0);
  Bytes out(plain.size());
  int length = 0;
  EVP_EncryptUpdate(context, out.data(), &length, plain.data(), int(plain.size()));
  EVP_CIPHER_CTX_free(context);
  return out;
}

TEST(EntryDecryption, DecryptsWholeRequestsOfBothKinds) {
  // 16352 is 1022 times the 16-byte block.
  constexpr size_t kRequest = 16352;  // 1,022 blocks
  crypto_test::RandomBytes random(0xE17);
  for (int32_t kind : {kEntryAes128, kEntryAes256}) {
    for (const std::string password : {"secret", ""}) {
      const Bytes plain = random.Get(kRequest);
      Bytes data = OpensslEncrypt(kind, password, plain);
      data.resize(kRequest + kAesBlockSize, 0xCC);  // what lies behind the request stays as it is
      AesSchedule schedule;
      const Bytes bytes = AsBytes(password);
      ASSERT_EQ(SetUpEntryCipher(schedule, kind, bytes.data(), bytes.size()), ERR_NONE);
      // The arguments are the schedule, the data, the request's length and the buffer's size. The
      // request covers only the random part, so the 0xCC bytes after it must come out unchanged.
      DecryptEntryBlocks(schedule, data.data(), kRequest, data.size());
      EXPECT_EQ(ToHex(data.data(), kRequest), ToHex(plain)) << kind << " '" << password << "'";
      EXPECT_EQ(Bytes(data.begin() + kRequest, data.end()), Bytes(kAesBlockSize, 0xCC));
    }
  }
}

TEST(EntryDecryption, APartialLastBlockIsDecryptedWholeWhenItFits) {
  const Bytes password = AsBytes("pw");
  const Bytes plain = crypto_test::RandomBytes(3).Get(2 * kAesBlockSize);
  const Bytes cipher = OpensslEncrypt(kEntryAes128, "pw", plain);
  AesSchedule schedule;
  ASSERT_EQ(SetUpEntryCipher(schedule, kEntryAes128, password.data(), password.size()), ERR_NONE);

  Bytes data = cipher;
  // A 20-byte request is one whole block and 4 bytes of the next; with 32 bytes of buffer, that
  // second block fits and is decrypted in full.
  DecryptEntryBlocks(schedule, data.data(), 20, data.size());
  EXPECT_EQ(data, plain);

  data = cipher;
  DecryptEntryBlocks(schedule, data.data(), 20, 20);  // the second block would reach past the buffer
  // With a 20-byte buffer, only the first block is decrypted, and the second must stay exactly as
  // the cipher text.
  EXPECT_EQ(ToHex(data.data(), kAesBlockSize), ToHex(plain.data(), kAesBlockSize));
  EXPECT_EQ(Bytes(data.begin() + kAesBlockSize, data.end()), Bytes(cipher.begin() + kAesBlockSize, cipher.end()));
}

}  // namespace
}  // namespace kvr
