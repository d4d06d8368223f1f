// RSA signing keys on libcrypto: generation, the private key file (PEM text), the 258-byte public key
// record readers trust (u16 bit count little-endian, modulus and exponent as 128 big-endian bytes
// each), and the private-key operation with type 1 padding that certificates and signatures are made of.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "util/error_codes.h"

struct evp_pkey_st;

namespace kvr {

// Readers decrypt certificates and signatures in 128-byte pieces, so every key has 1024 bits.
inline constexpr unsigned kSigningKeyBits = 1024;
inline constexpr size_t kRsaBlockBytes = kSigningKeyBits / 8;
// Type 1 padding takes 00 01, at least eight FF bytes and 00.
inline constexpr size_t kRsaPaddingBytes = 11;
inline constexpr size_t kMaxRsaPieceBytes = kRsaBlockBytes - kRsaPaddingBytes;
inline constexpr size_t kPublicKeyRecordBytes = 2 + 2 * kRsaBlockBytes;

using PublicKeyRecord = std::array<uint8_t, kPublicKeyRecordBytes>;
using RsaBlock = std::array<uint8_t, kRsaBlockBytes>;

class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(SigningKey&&) noexcept;
  SigningKey& operator=(SigningKey&&) noexcept;

  // A new key of `bits` bits (only kSigningKeyBits is accepted: ERR_BAD_PARAMETER otherwise).
  static ErrorCode Generate(unsigned bits, SigningKey& out);
  // A private key from its PEM text; ERR_BAD_PARAMETER when the text holds none or not a
  // kSigningKeyBits-bit RSA key.
  static ErrorCode FromPem(std::span<const uint8_t> pem, SigningKey& out);

  bool Loaded() const { return key_ != nullptr; }
  // The PEM text of the private key (the caller wipes it).
  ErrorCode ToPem(std::vector<uint8_t>& out) const;
  ErrorCode PublicRecord(PublicKeyRecord& out) const;
  // `piece` (at most kMaxRsaPieceBytes) padded with type 1 and raised to the private exponent.
  ErrorCode SignPiece(std::span<const uint8_t> piece, RsaBlock& out) const;

 private:
  evp_pkey_st* key_ = nullptr;
};

}  // namespace kvr
