// Encrypted and signed archive pieces for tests, made with OpenSSL's libcrypto (an oracle independent
// of the engine's own ciphers): entry data under AES, directory blocks under Blowfish, and signature
// blocks with a certificate from a root key and a record signed by the signer.
#pragma once

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/blowfish.h"
#include "support/raw_archive.h"

namespace kvr::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Digest(const EVP_MD* md, const void* data, size_t length) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned size = 0;
  EXPECT_EQ(EVP_Digest(data, length, out.data(), &size, md, nullptr), 1);
  out.resize(size);
  return out;
}

// Entry encryption: kind 1 is AES-128 keyed with MD5(password), kind 2 AES-256 keyed with
// SHA-256(password), or 32 zero bytes for the empty password.
inline std::string EncryptEntryData(int kind, std::string_view password, std::string_view data) {
  Bytes key = kind == 1 ? Digest(EVP_md5(), password.data(), password.size())
                        : password.empty() ? Bytes(32, 0) : Digest(EVP_sha256(), password.data(), password.size());
  std::string padded(data);
  padded.resize((padded.size() + 15) / 16 * 16, '\0');
  std::string out(padded.size(), '\0');
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_EncryptInit_ex(context, kind == 1 ? EVP_aes_128_ecb() : EVP_aes_256_ecb(), nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(context, 0);
  int written = 0;
  EXPECT_EQ(EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                              reinterpret_cast<const unsigned char*>(padded.data()), int(padded.size())), 1);
  EVP_CIPHER_CTX_free(context);
  return out;
}

// Appends an encrypted file entry of `kind` with stored data: the packed size covers whole AES blocks.
inline void EncryptedFile(RawArchive& raw, RawFile file, int kind, std::string_view password) {
  const std::string packed = EncryptEntryData(kind, password, file.data);
  file.flags = uint16_t(file.flags | (kind == 1 ? 0x0002 : 0x1000));
  file.packedSize = packed.size();
  raw.File(file);
  raw.Data(packed);
}

// The blocks that `build` appends to an empty archive.
template <typename Build>
Bytes BlocksOf(Build build) {
  RawArchive scratch;
  build(scratch);
  return scratch.bytes;
}

// One block in the form of an encrypted directory: a u16 length, then the block padded to whole
// 8-byte blocks and encrypted with Blowfish under MD5(password). The block encryption is the engine's
// own (its known-answer tests are in the crypto tests); the key comes from OpenSSL.
inline Bytes EncryptBlock(Bytes block, std::string_view password) {
  block.resize((block.size() + 7) / 8 * 8, 0);
  const Bytes key = Digest(EVP_md5(), password.data(), password.size());
  BlowfishSchedule schedule;
  EXPECT_TRUE(BlowfishSetKey(schedule, key.data(), key.size()));
  for (size_t at = 0; at < block.size(); at += 8) BlowfishEncryptBlock(block.data() + at, schedule);
  Bytes out;
  PutLe16(out, uint16_t(block.size()));
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

template <typename Build>
void AppendEncrypted(RawArchive& raw, std::string_view password, Build build) {
  const Bytes encrypted = EncryptBlock(BlocksOf(build), password);
  raw.bytes.insert(raw.bytes.end(), encrypted.begin(), encrypted.end());
}

// An RSA key pair with its 258-byte public key record, and the private operation with type 1 padding.
class SigningKey {
 public:
  explicit SigningKey(unsigned bits) : pair_(EVP_RSA_gen(bits), EVP_PKEY_free) {}
  // Reads a PEM private key (the committed test root).
  explicit SigningKey(const std::string& pemPath) : pair_(nullptr, EVP_PKEY_free) {
    FILE* file = std::fopen(pemPath.c_str(), "r");
    EXPECT_NE(file, nullptr) << pemPath;
    if (file != nullptr) {
      pair_.reset(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
      std::fclose(file);
    }
    EXPECT_NE(pair_.get(), nullptr);
  }

  Bytes Record() const {
    Bytes record;
    PutLe16(record, uint16_t(EVP_PKEY_get_bits(pair_.get())));
    for (const char* name : {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E}) {
      BIGNUM* value = nullptr;
      EXPECT_EQ(EVP_PKEY_get_bn_param(pair_.get(), name, &value), 1);
      Bytes bytes(128);
      BN_bn2binpad(value, bytes.data(), int(bytes.size()));
      BN_free(value);
      record.insert(record.end(), bytes.begin(), bytes.end());
    }
    return record;
  }

  Bytes Sign(const uint8_t* message, size_t length) const {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(pair_.get(), nullptr);
    EXPECT_EQ(EVP_PKEY_sign_init(context), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING), 1);
    size_t size = 0;
    EXPECT_EQ(EVP_PKEY_sign(context, nullptr, &size, message, length), 1);
    Bytes signature(size);
    EXPECT_EQ(EVP_PKEY_sign(context, signature.data(), &size, message, length), 1);
    EVP_PKEY_CTX_free(context);
    signature.resize(size);
    return signature;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pair_;
};

inline const SigningKey& TestRoot() {
  static const SigningKey root(std::string(KVR_SOURCE_DIR) + "/tests/support/keys/test_root.pem");
  return root;
}

// What goes into a signature block; the defaults make a valid one.
struct Signing {
  const SigningKey* root = nullptr;  // nullptr: TestRoot()
  const SigningKey* signer = nullptr;
  std::string signerName = "Test Signer";
  uint16_t hashKind = 0;             // 0 SHA-512, 1 SHA-256, 2 MD5
  uint32_t dosTime = 0x5A2C6D8E;     // 2025-01-12 13:44:28
  size_t recordSize = 68;            // digest field and time; other sizes make a malformed record
  uint8_t version = 11;
};

// The 520-byte signature block over `prefix`, every byte before it.
inline Bytes SignatureBlock(const Bytes& prefix, const Signing& s) {
  const SigningKey& root = s.root != nullptr ? *s.root : TestRoot();
  Bytes text = s.signer->Record();
  text.insert(text.end(), s.signerName.begin(), s.signerName.end());
  text.push_back(0);
  Bytes payload{s.version};
  for (size_t at = 0; at < 3 * 117; at += 117) {
    const size_t piece = at < text.size() ? std::min<size_t>(117, text.size() - at) : 0;
    const Bytes signed_ = root.Sign(text.data() + at, piece);
    payload.insert(payload.end(), signed_.begin(), signed_.end());
  }
  const EVP_MD* md = s.hashKind == 0 ? EVP_sha512() : s.hashKind == 1 ? EVP_sha256() : EVP_md5();
  Bytes record = Digest(md, prefix.data(), prefix.size());
  record.resize(64, 0);
  PutLe32(record, s.dosTime);
  record.resize(s.recordSize, 0);
  const Bytes signature = s.signer->Sign(record.data(), record.size());
  payload.insert(payload.end(), signature.begin(), signature.end());
  return BlocksOf([&](RawArchive& r) { r.Block('A', s.hashKind, payload); });
}

}  // namespace kvr::test
