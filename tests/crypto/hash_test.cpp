// MD5, SHA-256 and SHA-512: the RFC 1321 suite and FIPS 180 examples, the one-shot functions' limits,
// and agreement with OpenSSL for random messages fed in random pieces (every block boundary case).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "crypto/md5.h"
#include "crypto/sha2.h"
#include "crypto_test_support.h"

namespace kvr {
namespace {

using crypto_test::AsBytes;
using crypto_test::Bytes;
using crypto_test::ToHex;

// Each hash behind one interface: a message given in pieces of the listed sizes.
struct HashKind {
  // Shown in the scoped traces and failure messages, so a mismatch names the algorithm.
  const char* name;
  size_t digestSize;
  // Returns OpenSSL's descriptor for the same algorithm; only the random agreement test calls it,
  // to get the expected digest.
  const EVP_MD* (*reference)();
  // Each HashKind gets a HashInPieces instantiation here, so every test drives the three
  // algorithms through the same pieces logic.
  void (*hash)(const Bytes& message, const std::vector<size_t>& pieces, uint8_t* digest);
};

// Init, Update and Final are non-type template parameters, so one body serves all three algorithms
// and each instantiation converts to the plain function pointer HashKind::hash needs. The pieces
// must add up to no more than message.size().
template <class Context, auto Init, auto Update, auto Final>
void HashInPieces(const Bytes& message, const std::vector<size_t>& pieces, uint8_t* digest) {
  Context context;
  Init(context);
  size_t at = 0;
  for (size_t piece : pieces) {
    Update(context, message.data() + at, piece);
    at += piece;
  }
  // Whatever the pieces left goes in a last Update, possibly of zero bytes. With a 10-byte message
  // and pieces {3, 7}, the calls are 3, 7, then 0; with no pieces, the whole message goes in one
  // call.
  Update(context, message.data() + at, message.size() - at);
  Final(context, digest);
}

const HashKind kMd5Kind{"MD5", kMd5DigestSize, EVP_md5, HashInPieces<Md5Context, Md5Init, Md5Update, Md5Final>};
const HashKind kSha256Kind{"SHA-256", kSha256DigestSize, EVP_sha256,
                           HashInPieces<Sha256Context, Sha256Init, Sha256Update, Sha256Final>};
const HashKind kSha512Kind{"SHA-512", kSha512DigestSize, EVP_sha512,
                           HashInPieces<Sha512Context, Sha512Init, Sha512Update, Sha512Final>};

// With the default empty pieces list the message is hashed in a single Update call.
std::string Digest(const HashKind& kind, const Bytes& message, const std::vector<size_t>& pieces = {}) {
  Bytes digest(kind.digestSize);
  kind.hash(message, pieces, digest.data());
  return ToHex(digest);
}

TEST(Hash, PassesThePublishedExamples) {
  struct Case {
    const HashKind* kind;
    std::string message;
    const char* digest;
  };
  // The long published example: with no pieces, a single Update call takes all 1,000,000 bytes.
  const std::string million(1000000, 'a');
  const Case cases[] = {
      {&kMd5Kind, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {&kMd5Kind, "a", "0cc175b9c0f1b6a831c399e269772661"},
      {&kMd5Kind, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {&kMd5Kind, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {&kMd5Kind, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {&kMd5Kind, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {&kMd5Kind, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {&kSha256Kind, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {&kSha256Kind, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {&kSha256Kind, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {&kSha512Kind, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {&kSha512Kind,
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
       "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
      {&kSha512Kind, million,
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
       "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  for (const Case& c : cases) {
    // Only the first 20 characters go into the trace, so the million-byte messages do not flood
    // the output.
    SCOPED_TRACE(std::string(c.kind->name) + " of " + c.message.substr(0, 20));
    EXPECT_EQ(Digest(*c.kind, AsBytes(c.message)), c.digest);
  }
}

// Sized for the largest OpenSSL digest, then cut to the length EVP_Digest reports; a failed call
// is recorded as a test failure.
std::string OpensslDigest(const EVP_MD* md, const Bytes& message) {
  Bytes digest(EVP_MAX_MD_SIZE);
  unsigned length = 0;
  EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest.data(), &length, md, nullptr), 1);
  digest.resize(length);
  return ToHex(digest);
}

TEST(Hash, AgreesWithOpensslOnRandomMessagesInRandomPieces) {
  // A fixed seed makes every run draw the same messages and splits.
  crypto_test::RandomBytes random(0x4A54);
  constexpr int kMessages = 2000;
  constexpr size_t kLongest = 700;  // several blocks of every hash, every length around the padding edge
  for (const HashKind* kind : {&kMd5Kind, &kSha256Kind, &kSha512Kind}) {
    for (int i = 0; i < kMessages; ++i) {
      const Bytes message = random.Get(random.Between(0, kLongest));
      std::vector<size_t> pieces;
      // Each piece is drawn from what is still left, so the pieces always add up to the message
      // size and HashInPieces ends with a zero-length Update. An empty message gets no pieces at
      // all.
      for (size_t left = message.size(); left > 0;) {
        pieces.push_back(random.Between(0, left));
        left -= pieces.back();
      }
      // ASSERT stops at the first mismatch and prints the whole message in hex so it can be
      // replayed.
      ASSERT_EQ(Digest(*kind, message, pieces), OpensslDigest(kind->reference(), message))
          << kind->name << " of " << ToHex(message);
    }
  }
}

TEST(Hash, OneShotMd5HashesAtMost276Bytes) {
  // 30 bytes past the one-shot limit; the seed value has no other role.
  const Bytes message = crypto_test::RandomBytes(276).Get(kMd5OneShotMaxInput + 30);
  const Bytes head(message.begin(), message.begin() + kMd5OneShotMaxInput);
  uint8_t cut[kMd5DigestSize];
  uint8_t whole[kMd5DigestSize];
  Md5(message.data(), message.size(), cut);
  Md5(head.data(), head.size(), whole);
  // Hashing the longer buffer gives the same digest as hashing only its first kMd5OneShotMaxInput
  // bytes, so the rest is ignored.
  EXPECT_EQ(ToHex(cut, sizeof cut), ToHex(whole, sizeof whole));
  // The truncated result is still a genuine MD5 of the head, not merely a stable value.
  EXPECT_EQ(ToHex(whole, sizeof whole), OpensslDigest(EVP_md5(), head));
}

TEST(Hash, OneShotSha256RefusesEmptyInput) {
  // The 0xEE fill shows whether the refused call wrote anything to the digest. Sha256 takes the
  // digest first, unlike Md5.
  Bytes digest(kSha256DigestSize, 0xEE);
  EXPECT_FALSE(Sha256(digest.data(), nullptr, 0));
  EXPECT_EQ(digest, Bytes(kSha256DigestSize, 0xEE));
  const Bytes abc = AsBytes("abc");
  ASSERT_TRUE(Sha256(digest.data(), abc.data(), abc.size()));
  EXPECT_EQ(ToHex(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace kvr
