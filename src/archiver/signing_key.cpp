// RSA keys through libcrypto's EVP interface. A signature without a message digest algorithm set is
// the plain private-key operation on the padded input, which is what readers undo.
#include "archiver/signing_key.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <utility>

namespace kvr {

namespace {

// These deleters let the unique_ptr wrappers free library objects on every return path.
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct BignumDeleter {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
struct ContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;
using Bignum = std::unique_ptr<BIGNUM, BignumDeleter>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, ContextDeleter>;

// Only RSA keys of exactly kSigningKeyBits bits are accepted.
bool IsUsableRsa(const EVP_PKEY* key) {
  return EVP_PKEY_is_a(key, "RSA") == 1 && EVP_PKEY_get_bits(key) == int(kSigningKeyBits);
}

// `name` of the key as kRsaBlockBytes big-endian bytes at `out`.
bool StoreParameter(const EVP_PKEY* key, const char* name, uint8_t* out) {
  // After a successful get, the Bignum owns `raw`. Padding adds leading zeros up to
  // kRsaBlockBytes, and a number longer than that fails.
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) return false;
  const Bignum number(raw);
  return BN_bn2binpad(number.get(), out, int(kRsaBlockBytes)) == int(kRsaBlockBytes);
}

}  // namespace

SigningKey::SigningKey() = default;
// key_ may be null for an empty key; EVP_PKEY_free accepts null.
SigningKey::~SigningKey() { EVP_PKEY_free(key_); }
SigningKey::SigningKey(SigningKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
// The old key moves into `other` and is freed when `other` is destroyed.
SigningKey& SigningKey::operator=(SigningKey&& other) noexcept {
  std::swap(key_, other.key_);
  return *this;
}

// Any other size is refused, and on failure `out` keeps its old key.
ErrorCode SigningKey::Generate(unsigned bits, SigningKey& out) {
  if (bits != kSigningKeyBits) return ERR_BAD_PARAMETER;
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(bits));
  if (key == nullptr) return ERR_NO_MEMORY;
  EVP_PKEY_free(out.key_);
  out.key_ = key;
  return ERR_NONE;
}

ErrorCode SigningKey::FromPem(std::span<const uint8_t> pem, SigningKey& out) {
  const Bio bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
  if (!bio) return ERR_NO_MEMORY;
  // A key that does not parse, or is not RSA of the required size, is freed and refused; `out` is
  // replaced only on success.
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (key == nullptr || !IsUsableRsa(key)) {
    EVP_PKEY_free(key);
    return ERR_BAD_PARAMETER;
  }
  EVP_PKEY_free(out.key_);
  out.key_ = key;
  return ERR_NONE;
}

ErrorCode SigningKey::ToPem(std::vector<uint8_t>& out) const {
  // The PEM text is written to a secure-memory BIO, and `out` receives a copy of its bytes.
  const Bio bio(BIO_new(BIO_s_secmem()));
  if (!bio || key_ == nullptr) return ERR_BAD_PARAMETER;
  if (PEM_write_bio_PrivateKey(bio.get(), key_, nullptr, nullptr, 0, nullptr, nullptr) != 1) return ERR_NO_MEMORY;
  char* text = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &text);
  out.assign(text, text + length);
  return ERR_NONE;
}

ErrorCode SigningKey::PublicRecord(PublicKeyRecord& out) const {
  if (key_ == nullptr) return ERR_BAD_PARAMETER;
  // Layout: the bit count as 2 little-endian bytes, then the modulus and the public exponent, each
  // as kRsaBlockBytes big-endian bytes; the remaining bytes stay zero from the fill.
  out.fill(0);
  out[0] = uint8_t(kSigningKeyBits & 0xFF);
  out[1] = uint8_t(kSigningKeyBits >> 8);
  if (!StoreParameter(key_, OSSL_PKEY_PARAM_RSA_N, &out[2]) ||
      !StoreParameter(key_, OSSL_PKEY_PARAM_RSA_E, &out[2 + kRsaBlockBytes]))
    return ERR_BAD_PARAMETER;
  return ERR_NONE;
}

ErrorCode SigningKey::SignPiece(std::span<const uint8_t> piece, RsaBlock& out) const {
  // The piece must leave room for PKCS#1 v1.5 padding within one block, hence the
  // kMaxRsaPieceBytes limit.
  if (key_ == nullptr || piece.size() > kMaxRsaPieceBytes) return ERR_BAD_PARAMETER;
  const KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr));
  size_t length = out.size();
  // No digest is set on the context, so the piece itself is padded and signed, and the signature
  // must fill the whole block.
  if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_sign(context.get(), out.data(), &length, piece.data(), piece.size()) != 1 || length != out.size())
    return ERR_BAD_PARAMETER;
  return ERR_NONE;
}

}  // namespace kvr
