// RSA public decryption: signatures made by OpenSSL (type 1 padding, keys of several sizes) come back
// as the signed bytes; raw blocks with damaged padding, oversized inputs and odd key records give the
// documented codes.
#include "crypto/rsa.h"
#include "crypto/rsa_blocks.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

#include "crypto_test_support.h"

namespace kvr {
namespace {

using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::ToHex;

using BignumPointer = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The caller owns the returned number through the BignumPointer. If the parameter is missing, the
// pointer stays null and the test fails.
BignumPointer Parameter(EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &value), 1);
  return {value, BN_free};
}

// Big-endian, left-padded with zeros to kRsaMaxBytes, the fixed width of RsaPublicKey's arrays. An
// exponent of 65537 becomes zeros followed by 01 00 01 in the last three bytes.
Bytes Padded(const BIGNUM* value) {
  Bytes bytes(kRsaMaxBytes);
  BN_bn2binpad(value, bytes.data(), int(bytes.size()));
  return bytes;
}

// An OpenSSL key pair and its public key record.
struct TestKey {
  // Members are initialized in declaration order, so pair exists before Parameter reads n, e and d
  // from it.
  explicit TestKey(unsigned bits)
      : pair(EVP_RSA_gen(bits), EVP_PKEY_free),
        n(Parameter(pair.get(), OSSL_PKEY_PARAM_RSA_N)),
        e(Parameter(pair.get(), OSSL_PKEY_PARAM_RSA_E)),
        d(Parameter(pair.get(), OSSL_PKEY_PARAM_RSA_D)) {
    // bits is kept as requested. For 1000 bits the modulus fills only the last 125 bytes of the
    // array, after leading zeros.
    key.bits = uint16_t(bits);
    const Bytes modulus = Padded(n.get());
    const Bytes exponent = Padded(e.get());
    std::copy(modulus.begin(), modulus.end(), key.modulus);
    std::copy(exponent.begin(), exponent.end(), key.exponent);
  }
  // Bytes needed for the modulus, rounded up: 1000 bits gives 125, 1024 gives 128.
  size_t Size() const { return (key.bits + 7u) / 8; }

  // The private operation on a whole block, with no padding added.
  Bytes RawPrivate(const Bytes& block) const {
    // Plain block^d mod n, written out to Size() bytes. The block must be numerically below n.
    BN_CTX* context = BN_CTX_new();
    BignumPointer in(BN_bin2bn(block.data(), int(block.size()), nullptr), BN_free);
    BignumPointer out(BN_new(), BN_free);
    EXPECT_EQ(BN_mod_exp(out.get(), in.get(), d.get(), n.get(), context), 1);
    BN_CTX_free(context);
    Bytes result(Size());
    BN_bn2binpad(out.get(), result.data(), int(result.size()));
    return result;
  }

  KeyPointer pair;
  BignumPointer n, e, d;
  RsaPublicKey key{};
};

// Two EVP_PKEY_sign calls: the first only reports the maximum length, the second writes the
// signature. With no digest set, PKCS#1 padding wraps the message bytes themselves in a type 1
// block.
Bytes OpensslSign(EVP_PKEY* pair, const Bytes& message) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(pair, nullptr);
  EXPECT_EQ(EVP_PKEY_sign_init(context), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING), 1);
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_sign(context, nullptr, &length, message.data(), message.size()), 1);
  Bytes signature(length);
  EXPECT_EQ(EVP_PKEY_sign(context, signature.data(), &length, message.data(), message.size()), 1);
  EVP_PKEY_CTX_free(context);
  signature.resize(length);
  return signature;
}

struct Decrypted {
  int code;
  Bytes data;
};

Decrypted Decrypt(const Bytes& input, const RsaPublicKey& key) {
  uint8_t output[kRsaMaxBytes];
  // Starting at 99 lets the failure tests, which expect empty data, show that RsaPublicDecrypt
  // resets the length instead of leaving it as it was.
  size_t length = 99;
  const int code = RsaPublicDecrypt(output, length, input.data(), input.size(), key);
  return {code, Bytes(output, output + length)};
}

// A k-byte block therefore carries at most k - 11 message bytes: 117 for a 1024-bit key.
constexpr size_t kPaddingOverhead = 11;  // 00 01, eight FF at least, 00

TEST(Rsa, OpensSignaturesMadeByOpenssl) {
  crypto_test::RandomBytes random(0x25A);
  constexpr int kMessagesPerKey = 150;
  // 1000 bits gives a modulus shorter than the arrays. 1024 appears twice, so two different keys
  // of that size are tried.
  for (unsigned bits : {512u, 768u, 1000u, 1024u, 1024u}) {
    const TestKey key(bits);
    for (int i = 0; i < kMessagesPerKey; ++i) {
      // Message lengths run from empty up to the full k - 11 that type 1 padding allows.
      const Bytes message = random.Get(random.Between(0, key.Size() - kPaddingOverhead));
      const Decrypted result = Decrypt(OpensslSign(key.pair.get(), message), key.key);
      ASSERT_EQ(result.code, kRsaOk) << bits << " bits, message " << ToHex(message);
      ASSERT_EQ(ToHex(result.data), ToHex(message)) << bits << " bits";
    }
  }
}

TEST(Rsa, WorksWithAFullSizePublicExponent) {
  // The roles of the exponents swapped: the large private exponent serves as the public one.
  TestKey key(1024);
  // The record now carries d as its public exponent. Swapping d and e in TestKey makes RawPrivate
  // exponentiate with the original e, and the two steps still invert each other.
  const Bytes exponent = Padded(key.d.get());
  std::copy(exponent.begin(), exponent.end(), key.key.exponent);
  std::swap(key.d, key.e);
  const Bytes message = crypto_test::AsBytes("signed record");
  Bytes block(key.Size(), 0xFF);
  block[0] = 0x00;
  block[1] = 0x01;
  // For k = 128 and the 13-byte message, the separator lands at index 114 and bytes 2 to 113 stay
  // FF.
  block[key.Size() - message.size() - 1] = 0x00;
  std::copy(message.begin(), message.end(), block.end() - long(message.size()));
  const Decrypted result = Decrypt(key.RawPrivate(block), key.key);
  EXPECT_EQ(result.code, kRsaOk);
  EXPECT_EQ(result.data, message);
}

// A type 1 block of `size` bytes: 00 01, `ffCount` bytes FF, then `rest`.
Bytes Block(size_t size, size_t ffCount, const Bytes& rest) {
  // If rest ends before size, the 0x5A filler becomes message bytes. Block(k, 8, {0x00}) is 00 01,
  // eight FF, 00, then k - 11 filler bytes, hence that case's expected output length.
  Bytes block(2 + ffCount, 0xFF);
  block[0] = 0x00;
  block[1] = 0x01;
  block.insert(block.end(), rest.begin(), rest.end());
  block.resize(size, 0x5A);
  return block;
}

TEST(Rsa, ChecksThePadding) {
  const TestKey key(1024);
  const size_t k = key.Size();
  struct Case {
    const char* name;
    Bytes block;
    int code;
    size_t outLength;
  };
  // Type 2 is built by changing the second byte; Block itself only makes type 1.
  Bytes typeTwo = Block(k, 100, {0x00});
  typeTwo[1] = 0x02;
  const Case cases[] = {
      {"eight FF bytes are enough", Block(k, 8, {0x00}), kRsaOk, k - kPaddingOverhead},
      {"an empty message", Block(k, k - 3, {0x00}), kRsaOk, 0},
      {"seven FF bytes are too few", Block(k, 7, {0x00}), kRsaBadData, 0},
      {"block type 2", typeTwo, kRsaBadData, 0},
      {"no separator", Block(k, k - 2, {}), kRsaBadData, 0},
      {"another byte ends the padding", Block(k, 20, {0xFE, 0x00}), kRsaBadData, 0},
      {"a non-zero first byte", [&] { Bytes b = Block(k, 20, {0x00}); b[0] = 0x01; return b; }(), kRsaBadData, 0},
  };
  for (const Case& c : cases) {
    // RawPrivate applies no padding, so malformed blocks reach RsaPublicDecrypt; OpenSSL's signing
    // would never produce them.
    const Decrypted result = Decrypt(key.RawPrivate(c.block), key.key);
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.data.size(), c.outLength) << c.name;
  }
}

TEST(Rsa, ChecksLengthsAndRange) {
  const TestKey key(1024);
  RsaPublicKey smallBits = key.key;
  // 512 bits claims 64 bytes, while the real input and modulus take 128.
  smallBits.bits = 512;  // the record claims less than the modulus holds
  RsaPublicKey noBits = key.key;
  noBits.bits = 0;
  RsaPublicKey tooManyBits = key.key;
  tooManyBits.bits = kRsaMaxModulusBits + 1;
  const Bytes modulus = Padded(key.n.get());
  const Bytes signature = OpensslSign(key.pair.get(), crypto_test::AsBytes("x"));
  struct Case {
    const char* name;
    Bytes input;
    const RsaPublicKey& key;
    int code;
  };
  const Case cases[] = {
      {"129 bytes for a 1024-bit key", Bytes(kRsaMaxBytes + 1, 0), key.key, kRsaBadLength},
      {"the modulus itself", modulus, key.key, kRsaBadData},
      {"above the modulus", Bytes(kRsaMaxBytes, 0xFF), key.key, kRsaBadData},
      {"result longer than the bit count says", Bytes(60, 0x77), smallBits, kRsaBadLength},
      {"input longer than the bit count says", signature, smallBits, kRsaBadLength},
      {"a bit count of zero", signature, noBits, kRsaBadLength},
      {"more than 1024 bits", signature, tooManyBits, kRsaBadLength},
  };
  for (const Case& c : cases) {
    const Decrypted result = Decrypt(c.input, c.key);
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_TRUE(result.data.empty()) << c.name;
  }
  // The same signature opens with the true record, so the failures above come from the altered
  // bits fields.
  EXPECT_EQ(Decrypt(signature, key.key).code, kRsaOk);
}

// Layout read back: bits little-endian in the first two bytes (0x0400 = 1024), the modulus from
// byte 2, and the exponent ending the record, right-aligned in its array.
TEST(Rsa, ReadsKeyRecords) {
  Bytes record(kRsaKeyRecordSize, 0);
  record[0] = 0x00;
  record[1] = 0x04;  // 1024, little-endian
  record[2] = 0xC1;  // first modulus byte
  record[kRsaKeyRecordSize - 1] = 0x03;  // exponent 3
  const RsaPublicKey key = RsaKeyFromRecord(record.data());
  EXPECT_EQ(key.bits, 1024);
  EXPECT_EQ(key.modulus[0], 0xC1);
  EXPECT_EQ(key.exponent[kRsaMaxBytes - 1], 0x03);
  EXPECT_EQ(key.exponent[0], 0x00);
}

TEST(RsaBlocks, JoinsThePiecesOfALongMessage) {
  const TestKey key(1024);
  const Bytes text = crypto_test::RandomBytes(0x3C).Get(300);
  Bytes input;
  // 300 bytes in pieces of at most 117: 117, 117 and 66, each signed into one 128-byte block.
  for (size_t at = 0; at < text.size(); at += key.Size() - kPaddingOverhead) {
    const size_t length = std::min(key.Size() - kPaddingOverhead, text.size() - at);
    const Bytes piece = OpensslSign(key.pair.get(), Bytes(text.begin() + long(at), text.begin() + long(at + length)));
    input.insert(input.end(), piece.begin(), piece.end());
  }
  ASSERT_EQ(input.size(), 3 * kRsaMaxBytes);
  Bytes output(input.size());
  size_t length = 0;
  ASSERT_EQ(RsaDecryptBlocks(input.data(), input.size(), output.data(), length, output.size(), key.key), ERR_NONE);
  output.resize(length);
  EXPECT_EQ(output, text);

  // The capacity is one byte short of the input, yet the joined text is only 300 bytes, so the
  // call is refused on capacity against input length.
  EXPECT_EQ(RsaDecryptBlocks(input.data(), input.size(), output.data(), length, input.size() - 1, key.key),
            ERR_SIGNATURE_BUFFER);
  EXPECT_EQ(length, 0u);
  Bytes damaged = input;
  // Flipping one bit in the second block breaks its padding. The call fails and reports length 0,
  // even though the first block opened.
  damaged[kRsaMaxBytes + 5] ^= 1;  // the second piece no longer opens
  output.resize(input.size());
  EXPECT_EQ(RsaDecryptBlocks(damaged.data(), damaged.size(), output.data(), length, output.size(), key.key),
            ERR_SIGNATURE_DECRYPT);
  EXPECT_EQ(length, 0u);
}

TEST(RsaBlocks, AShortPieceThatOpensToMoreBytesDoesNotOverflow) {
  // A hostile key: with exponent 3 and modulus s^3 - block, the 43-byte input s opens to a full
  // 127-byte type 1 block carrying 116 bytes, far more than the 43-byte buffer the input fits in.
  constexpr size_t k = 127;
  // Within 127 bytes: 00 01, eight FF, the 00 separator, then 116 zero message bytes.
  const Bytes block = Block(k, 8, Bytes(k - 10, 0x00));
  BN_CTX* context = BN_CTX_new();
  BignumPointer s(BN_new(), BN_free);
  BignumPointer cube(BN_new(), BN_free);
  BignumPointer b(BN_bin2bn(block.data(), int(block.size()), nullptr), BN_free);
  // s = 2^338, so s^3 = 2^1014. The block is below 2^1001, so the modulus s^3 - block has 1014
  // bits (127 bytes), and s^3 mod modulus equals the block.
  BN_set_bit(s.get(), 338);
  BN_sqr(cube.get(), s.get(), context);
  BN_mul(cube.get(), cube.get(), s.get(), context);
  BN_sub(cube.get(), cube.get(), b.get());  // now the modulus
  BN_CTX_free(context);
  RsaPublicKey hostile{};
  hostile.bits = uint16_t(BN_num_bits(cube.get()));
  const Bytes modulus = Padded(cube.get());
  std::copy(modulus.begin(), modulus.end(), hostile.modulus);
  hostile.exponent[kRsaMaxBytes - 1] = 3;
  Bytes input(size_t(BN_num_bytes(s.get())));
  BN_bn2bin(s.get(), input.data());
  // 2^338 has 339 bits, so it takes 43 bytes.
  ASSERT_EQ(input.size(), 43u);

  EXPECT_EQ(Decrypt(input, hostile).data.size(), k - kPaddingOverhead);  // the piece does open
  // The 8 bytes past the stated capacity stay 0xEE, proving nothing was written beyond it.
  Bytes output(input.size() + 8, 0xEE);
  size_t length = 0;
  EXPECT_EQ(RsaDecryptBlocks(input.data(), input.size(), output.data(), length, input.size(), hostile),
            ERR_SIGNATURE_BUFFER);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(Bytes(output.begin() + long(input.size()), output.end()), Bytes(8, 0xEE));
}

}  // namespace
}  // namespace kvr
