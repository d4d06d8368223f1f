// Password ciphers on libcrypto. Blowfish is only offered there through its block functions, which
// the library marks as old; they are what this format needs (single blocks, our own byte order).
#define OPENSSL_SUPPRESS_DEPRECATED
#include "archiver/password_ciphers.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

#include "format/block_format.h"
#include "format/little_endian.h"

namespace kvr {

namespace {

// Size of an MD5 digest, used for the Blowfish key buffer.
constexpr size_t kMd5Bytes = 16;

// Rounds up to a whole number of units, for example 17 bytes in 16-byte units gives 32; 0 stays 0,
// so empty input gains no block.
size_t RoundUp(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

// One-shot digest of `data` into `out`, which must hold the digest's full length; the length the
// library reports is not used, and false means the library call failed.
bool Digest(const EVP_MD* md, std::string_view data, uint8_t* out) {
  unsigned int length = 0;
  return EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) == 1;
}

}  // namespace

// Kind 1 fills only the first 16 bytes of key_ with the MD5; kind 2 fills all 32 with the SHA-256,
// and skips the digest for an empty password, leaving key_ as initialised.
AesEntryEncryptor::AesEntryEncryptor(EntryCipherKind kind, std::string_view password) : kind_(kind) {
  if (kind == EntryCipherKind::Aes128) {
    Digest(EVP_md5(), password, key_);
  } else if (!password.empty()) {
    Digest(EVP_sha256(), password, key_);
  }
}

// OPENSSL_cleanse is used because a plain memset before destruction may be dropped by the
// compiler.
AesEntryEncryptor::~AesEntryEncryptor() { OPENSSL_cleanse(key_, sizeof key_); }

uint16_t AesEntryEncryptor::HeaderFlags() const {
  return kind_ == EntryCipherKind::Aes128 ? file_flag::kEncryptedKind1 : file_flag::kEncryptedKind2;
}

// Whole 16-byte blocks in place; each block stands alone, so pieces can be encrypted one by one.
ErrorCode AesEntryEncryptor::EncryptBlocks(uint8_t* data, size_t size) const {
  if (size == 0) return ERR_NONE;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr) return ERR_NO_MEMORY;
  const EVP_CIPHER* cipher = kind_ == EntryCipherKind::Aes128 ? EVP_aes_128_ecb() : EVP_aes_256_ecb();
  int written = 0;
  // With padding off, the update encrypts only whole blocks, so `written` equals `size` only when
  // size is a multiple of 16; any other size fails as ERR_BAD_PARAMETER. A new context is made per
  // call, and ECB takes no IV.
  const bool ok = EVP_EncryptInit_ex(context, cipher, nullptr, key_, nullptr) == 1 &&
                  EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
                  EVP_EncryptUpdate(context, data, &written, data, int(size)) == 1 && size_t(written) == size;
  EVP_CIPHER_CTX_free(context);  // also wipes the expanded key
  return ok ? ERR_NONE : ERR_BAD_PARAMETER;
}

ErrorCode AesEntryEncryptor::Encrypt(std::vector<uint8_t>& packed) {
  // Zero padding, for example 20 packed bytes become 32.
  packed.resize(RoundUp(packed.size(), kAesBlockBytes), 0);
  return EncryptBlocks(packed.data(), packed.size());
}

// Must run before each entry's first Update, so no tail of a previous entry is carried into it.
ErrorCode AesEntryEncryptor::Begin() {
  carry_.clear();
  return ERR_NONE;
}

ErrorCode AesEntryEncryptor::Update(std::span<const uint8_t> packed, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  out.insert(out.end(), carry_.begin(), carry_.end());
  out.insert(out.end(), packed.begin(), packed.end());
  // Example: 5 carried bytes plus 30 new make 35; 32 are encrypted at the end of `out` and 3 are
  // carried. Bytes already in `out` before `start` are left as they were.
  const size_t whole = (out.size() - start) / kAesBlockBytes * kAesBlockBytes;
  // The tail is saved before the resize below cuts it off.
  carry_.assign(out.begin() + long(start + whole), out.end());
  out.resize(start + whole);
  return EncryptBlocks(out.data() + start, whole);
}

// The carried tail becomes one zero-padded block, or nothing when it is empty; the local copy is
// wiped after it is appended.
ErrorCode AesEntryEncryptor::End(std::vector<uint8_t>& out) {
  std::vector<uint8_t> last;
  last.swap(carry_);
  const ErrorCode error = Encrypt(last);
  out.insert(out.end(), last.begin(), last.end());
  OPENSSL_cleanse(last.data(), last.size());
  return error;
}

std::unique_ptr<EntryEncryptor> AesEntryEncryptor::Fresh() const {
  // A 256-bit key from an empty password is all zeros: no digest to run before the key is copied in.
  auto copy = std::make_unique<AesEntryEncryptor>(EntryCipherKind::Aes256, std::string_view());
  // The key is copied as is; carry_ of the copy starts empty.
  copy->kind_ = kind_;
  std::memcpy(copy->key_, key_, sizeof key_);
  return copy;
}

// The expanded Blowfish key, wiped when the encryptor is destroyed.
struct BlowfishHeaderEncryptor::Schedule {
  BF_KEY key;
  ~Schedule() { OPENSSL_cleanse(&key, sizeof key); }
};

BlowfishHeaderEncryptor::BlowfishHeaderEncryptor(std::string_view password) : schedule_(new Schedule) {
  uint8_t key[kMd5Bytes] = {};
  // Only the first kMaxPasswordBytes + 1 bytes are digested, so longer passwords give the same key
  // as that prefix.
  Digest(EVP_md5(), password.substr(0, kMaxPasswordBytes + 1), key);
  BF_set_key(&schedule_->key, int(sizeof key), key);
  // The raw digest is wiped once the schedule holds the expanded key.
  OPENSSL_cleanse(key, sizeof key);
}

BlowfishHeaderEncryptor::~BlowfishHeaderEncryptor() = default;

size_t BlowfishHeaderEncryptor::CipherSize(size_t plainSize) const { return RoundUp(plainSize, kBlowfishBlockBytes); }

ErrorCode BlowfishHeaderEncryptor::Encrypt(std::vector<uint8_t>& block) {
  // For example, a 13-byte block grows to 16 and is enciphered as two units.
  block.resize(CipherSize(block.size()), 0);
  for (size_t at = 0; at < block.size(); at += kBlowfishBlockBytes) {
    // Each word is loaded explicitly as little-endian, so the byte order does not depend on the
    // host.
    BF_LONG halves[2] = {LoadLe32(&block[at]), LoadLe32(&block[at + 4])};
    BF_encrypt(halves, &schedule_->key);
    StoreLe32(&block[at], uint32_t(halves[0]));
    StoreLe32(&block[at + 4], uint32_t(halves[1]));
  }
  // This cipher has no failing step.
  return ERR_NONE;
}

}  // namespace kvr
