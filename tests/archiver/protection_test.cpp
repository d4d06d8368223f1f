// The writer's ciphers and signatures, checked from outside: entry data opens with OpenSSL's AES under
// the key the reader derives, directory blocks with the reader's Blowfish, certificates with the
// reader's RSA under the root key, and the signature block of a written archive (behind a stub, with
// plain and encrypted directories) with OpenSSL's public-key recovery and its digests.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <random>
#include <string>

#include "archive_bytes.h"
#include "archiver/archive_signing.h"
#include "archiver/archive_writer.h"
#include "archiver/password_ciphers.h"
#include "crypto/entry_decryption.h"
#include "crypto/header_decryption.h"
#include "crypto/rsa.h"
#include "crypto/rsa_blocks.h"
#include "support/temp_dir.h"

namespace kvr {
namespace {

using test::Bytes;

// Deterministic bytes: each byte is the low 8 bits of one mt19937 draw, so the same size and seed
// always give the same data, and the tests below seed with the size itself.
Bytes RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes data(size);
  for (uint8_t& byte : data) byte = uint8_t(random());
  return data;
}

// OpenSSL's AES-ECB without padding, the reader-side key of the entry's kind.
Bytes OpenSslDecrypt(int kind, const std::string& password, const Bytes& cipherText) {
  EntryKey key{};
  EXPECT_TRUE(DeriveEntryKey(kind, reinterpret_cast<const uint8_t*>(password.data()), password.size(), key));
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  Bytes plain(cipherText.size());
  int written = 0;
  // Kind 1 selects AES-128 and any other kind AES-256; ECB takes no IV, hence the null pointer.
  EXPECT_EQ(EVP_DecryptInit_ex(context, kind == 1 ? EVP_aes_128_ecb() : EVP_aes_256_ecb(), nullptr, key.bytes,
                               nullptr), 1);
  // The packed data is already whole 16-byte blocks, so padding must be off; with it on, OpenSSL
  // would hold back the last block and expect PKCS padding in it.
  EVP_CIPHER_CTX_set_padding(context, 0);
  // An empty input skips the update, so `written` stays 0 and still matches the size check below.
  if (!plain.empty()) {
    EXPECT_EQ(EVP_DecryptUpdate(context, plain.data(), &written, cipherText.data(), int(cipherText.size())), 1);
  }
  EVP_CIPHER_CTX_free(context);
  // With padding off, every input block comes out of the single update call, so the written count
  // equals the full cipher length.
  EXPECT_EQ(size_t(written), plain.size());
  return plain;
}

TEST(EntryCipherTest, PackedDataOpensUnderTheReadersKey) {
  // Rows cover an empty password, an empty entry, exactly one block, and sizes one byte past a
  // block (17, 33), where the last block needs fill.
  const struct {
    EntryCipherKind kind;
    const char* password;
    size_t size;
  } rows[] = {
      {EntryCipherKind::Aes128, "secret", 1000}, {EntryCipherKind::Aes128, "", 16},
      {EntryCipherKind::Aes256, "secret", 17},   {EntryCipherKind::Aes256, "", 33},
      {EntryCipherKind::Aes256, "x", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.password) + " " + std::to_string(row.size));
    const Bytes plain = RandomBytes(row.size, unsigned(row.size));
    Bytes packed = plain;
    AesEntryEncryptor encryptor(row.kind, row.password);
    ASSERT_EQ(encryptor.Encrypt(packed), ERR_NONE);
    EXPECT_EQ(encryptor.HeaderFlags(),
              row.kind == EntryCipherKind::Aes128 ? file_flag::kEncryptedKind1 : file_flag::kEncryptedKind2);
    // Packed length rounds up to whole AES blocks: 17 gives 32, 1000 gives 1008, 0 stays 0.
    ASSERT_EQ(packed.size(), (row.size + 15) / 16 * 16);
    // With at least one full block, the first block must differ from the plaintext, so a no-op
    // encryptor fails here.
    if (row.size >= kAesBlockBytes) {
      EXPECT_FALSE(std::equal(plain.begin(), plain.begin() + kAesBlockBytes, packed.begin()));
    }
    Bytes opened = OpenSslDecrypt(int(row.kind), row.password, packed);
    // Bytes past the entry's size decrypt to zero, so the writer fills the last block with zeros
    // before encrypting.
    EXPECT_TRUE(std::all_of(opened.begin() + ptrdiff_t(row.size), opened.end(), [](uint8_t b) { return b == 0; }));
    opened.resize(row.size);
    EXPECT_EQ(opened, plain);
  }
}

TEST(HeaderCipherTest, BlocksOpenWithTheReadersDirectoryCipher) {
  const std::string password = "directory pass";
  BlowfishHeaderEncryptor encryptor(password);
  // Sizes sit below, on and past the 8-byte Blowfish block, plus a multi-block case.
  for (size_t size : {7u, 8u, 25u, 57u, 520u}) {
    SCOPED_TRACE(size);
    const Bytes plain = RandomBytes(size, unsigned(size));
    Bytes block = plain;
    ASSERT_EQ(encryptor.Encrypt(block), ERR_NONE);
    ASSERT_EQ(block.size(), encryptor.CipherSize(size));
    // Rounding to 8-byte blocks: 7 gives 8, 25 gives 32, 57 gives 64, 520 stays 520.
    ASSERT_EQ(block.size(), (size + 7) / 8 * 8);
    // The reader's routine decrypts in place over the whole block length, so the result includes
    // the writer's fill bytes.
    DecryptHeaderBytes(reinterpret_cast<const uint8_t*>(password.data()), password.size(), block.data(),
                       block.size(), block.size());
    Bytes expected = plain;
    // Expected text is the plaintext followed by zero fill up to the cipher length.
    expected.resize(block.size(), 0);
    EXPECT_EQ(block, expected);
  }
}

struct Keys {
  SigningKey root;
  SigningKey signer;
  PublicKeyRecord rootRecord{};
  PublicKeyRecord signerRecord{};
};

const Keys& TestKeys() {
  // The function-local static runs the lambda once, so every test shares the same two generated
  // keys; the object is never freed and outlives all tests.
  static const Keys* keys = [] {
    auto made = new Keys;
    EXPECT_EQ(SigningKey::Generate(kSigningKeyBits, made->root), ERR_NONE);
    EXPECT_EQ(SigningKey::Generate(kSigningKeyBits, made->signer), ERR_NONE);
    EXPECT_EQ(made->root.PublicRecord(made->rootRecord), ERR_NONE);
    EXPECT_EQ(made->signer.PublicRecord(made->signerRecord), ERR_NONE);
    return made;
  }();
  return *keys;
}

TEST(SigningKeyTest, KeysAndRecords) {
  const Keys& keys = TestKeys();
  // Bytes 0 and 1 of the record hold the key's bit size, low byte first.
  EXPECT_EQ(keys.rootRecord[0] | keys.rootRecord[1] << 8, int(kSigningKeyBits));
  EXPECT_GE(keys.rootRecord[2], 0x80);  // the modulus fills all 128 bytes
  // Exponent 65537, right-aligned.
  EXPECT_EQ(keys.rootRecord[kPublicKeyRecordBytes - 3], 1);
  EXPECT_EQ(keys.rootRecord[kPublicKeyRecordBytes - 2], 0);
  EXPECT_EQ(keys.rootRecord[kPublicKeyRecordBytes - 1], 1);
  // The PEM text reads back as the same key; other sizes and other text are refused.
  std::vector<uint8_t> pem;
  ASSERT_EQ(keys.signer.ToPem(pem), ERR_NONE);
  SigningKey again;
  ASSERT_EQ(SigningKey::FromPem(pem, again), ERR_NONE);
  PublicKeyRecord record;
  ASSERT_EQ(again.PublicRecord(record), ERR_NONE);
  EXPECT_EQ(record, keys.signerRecord);
  // FromPem refuses text that is not PEM, and Generate accepts only kSigningKeyBits, so 2048 is
  // refused.
  EXPECT_EQ(SigningKey::FromPem(Bytes{'n', 'o'}, again), ERR_BAD_PARAMETER);
  EXPECT_EQ(SigningKey::Generate(2048, again), ERR_BAD_PARAMETER);
}

TEST(CertificateTest, OpensUnderTheRootKeyOnly) {
  const Keys& keys = TestKeys();
  // A name of exactly the maximum length is accepted; empty names, names one byte too long and
  // names with an embedded NUL are refused.
  const struct {
    std::string name;
    bool valid;
  } rows[] = {
      {"Signer", true}, {std::string(kMaxSignerNameBytes, 'n'), true}, {"", false},
      {std::string(kMaxSignerNameBytes + 1, 'n'), false}, {std::string("a\0b", 3), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name.size());
    Certificate certificate{};
    ASSERT_EQ(BuildCertificate(keys.root, keys.signerRecord, row.name, certificate),
              row.valid ? ERR_NONE : ERR_BAD_PARAMETER);
    if (!row.valid) continue;
    uint8_t text[kCertificateSize];
    size_t length = 0;
    // Under the root's public key, the certificate opens to the signer's record, then the name,
    // then a terminating zero byte.
    ASSERT_EQ(RsaDecryptBlocks(certificate.data(), certificate.size(), text, length, sizeof text,
                               RsaKeyFromRecord(keys.rootRecord.data())), ERR_NONE);
    Bytes expected(keys.signerRecord.begin(), keys.signerRecord.end());
    expected.insert(expected.end(), row.name.begin(), row.name.end());
    expected.push_back(0);
    EXPECT_EQ(Bytes(text, text + length), expected);
    // The same certificate under the signer's own key must fail, so only the root key opens it.
    EXPECT_EQ(RsaDecryptBlocks(certificate.data(), certificate.size(), text, length, sizeof text,
                               RsaKeyFromRecord(keys.signerRecord.data())), ERR_SIGNATURE_DECRYPT);
  }
}

// The signed record recovered with OpenSSL from the signer's public half.
Bytes RecoverRecord(const SigningKey& key, const uint8_t* signature) {
  std::vector<uint8_t> pem;
  EXPECT_EQ(key.ToPem(pem), ERR_NONE);
  // OpenSSL reads the signer's PEM back as a key pair; recovery below uses only its public half.
  BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
  EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr);
  Bytes record(kRsaBlockBytes);
  size_t length = record.size();
  EXPECT_EQ(EVP_PKEY_verify_recover_init(context), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING), 1);
  // Verify-recover strips the PKCS#1 padding and yields the data that was signed, which must be
  // the signed record.
  EXPECT_EQ(EVP_PKEY_verify_recover(context, record.data(), &length, signature, kRsaBlockBytes), 1);
  EVP_PKEY_CTX_free(context);
  EVP_PKEY_free(pkey);
  record.resize(length);
  return record;
}

Bytes OpenSslDigest(SignatureHash hash, const uint8_t* data, size_t size) {
  // SHA-512 and SHA-256 map directly, and any other value falls back to MD5.
  const EVP_MD* md = hash == SignatureHash::Sha512 ? EVP_sha512() : hash == SignatureHash::Sha256 ? EVP_sha256() : EVP_md5();
  Bytes digest(size_t(EVP_MD_get_size(md)));
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(data, size, digest.data(), &length, md, nullptr), 1);
  return digest;
}

TEST(ArchiveSignatureTest, CoversEveryByteInFrontOfTheBlock) {
  const Keys& keys = TestKeys();
  Certificate certificate{};
  ASSERT_EQ(BuildCertificate(keys.root, keys.signerRecord, "Release", certificate), ERR_NONE);
  // A fixed time value that the signer places in the signed record, checked at the end.
  constexpr uint32_t kDosTime = 0x5A6B7C8D;
  const std::string stub = "a stub in front of the archive";
  test::TempDir dir;
  for (SignatureHash hash : {SignatureHash::Sha512, SignatureHash::Sha256, SignatureHash::Md5}) {
    for (bool encryptedHeaders : {false, true}) {
      SCOPED_TRACE(int(hash) * 2 + encryptedHeaders);
      RsaArchiveSigner signer(keys.signer, certificate, hash, kDosTime);
      BlowfishHeaderEncryptor headers("dir");
      WriterOptions options;
      options.signer = &signer;
      if (encryptedHeaders) options.headerEncryptor = &headers;
      const std::string path = dir / "signed.kvr";
      // The stub is written before the writer attaches, so the signed range must also cover bytes
      // that are not the writer's own.
      ScopedFile file(OpenFile(path.c_str(), "b"));
      ASSERT_EQ(WriteBytes(stub.data(), stub.size(), file.Get()), int64_t(stub.size()));
      ArchiveWriter writer;
      ASSERT_EQ(writer.Attach(file.Get(), path, options), ERR_NONE);
      ASSERT_EQ(writer.AddData(RandomBytes(3000, 1), "data.bin", EntryMetadata{}), ERR_NONE);
      ASSERT_EQ(writer.Finish(), ERR_NONE);
      file.Reset();

      Bytes archive = test::ReadAll(path);
      // The signature block ends the file; with encrypted headers, two extra bytes in front of it
      // carry its length, checked below.
      const size_t framed = kSignatureBlockSize + (encryptedHeaders ? 2 : 0);
      ASSERT_GT(archive.size(), framed + stub.size());
      // `at` is where the signature framing begins; every byte before it, the stub included, must
      // be covered by the digest.
      const size_t at = archive.size() - framed;
      Bytes block(archive.begin() + ptrdiff_t(at + (encryptedHeaders ? 2 : 0)), archive.end());
      if (encryptedHeaders) {
        EXPECT_EQ(test::Get16(archive, at), kSignatureBlockSize);
        // The block was encrypted with the same "dir" password as the directory, so it decrypts
        // the same way.
        DecryptHeaderBytes(reinterpret_cast<const uint8_t*>("dir"), 3, block.data(), block.size(), block.size());
      }
      // Layout checked in turn: a CRC in bytes 0-1, tag 'A' at byte 2, the hash id in bytes 3-4,
      // the version at byte 7, the certificate from byte 8, and the RSA signature right after the
      // certificate.
      EXPECT_EQ(test::Get16(block, 0), test::HeaderCrc(block));
      EXPECT_EQ(block[2], 'A');
      EXPECT_EQ(test::Get16(block, 3), uint32_t(hash));
      EXPECT_EQ(block[7], kSignatureVersion);
      EXPECT_TRUE(std::equal(certificate.begin(), certificate.end(), block.begin() + 8));
      const Bytes record = RecoverRecord(keys.signer, &block[8 + kCertificateSize]);
      ASSERT_EQ(record.size(), kSignedRecordBytes);
      // The digest of archive bytes [0, at) must open the recovered record.
      const Bytes digest = OpenSslDigest(hash, archive.data(), at);
      EXPECT_TRUE(std::equal(digest.begin(), digest.end(), record.begin()));
      // The time value follows the digest field at offset kDigestFieldBytes.
      EXPECT_EQ(test::Get32(record, kDigestFieldBytes), kDosTime);
    }
  }
}

}  // namespace
}  // namespace kvr
