// The RSA public-key operation with PKCS #1 v1.5 block type 1 unpadding, which opens certificates and
// signatures. Keys come as 258-byte records: u16 bit count (little-endian), then modulus and public
// exponent as 128 big-endian bytes each. Moduli of up to 1024 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

inline constexpr size_t kRsaMaxModulusBits = 1024;
inline constexpr size_t kRsaMaxBytes = kRsaMaxModulusBits / 8;
inline constexpr size_t kRsaKeyRecordSize = 2 + 2 * kRsaMaxBytes;

// Result codes of RsaPublicDecrypt.
inline constexpr int kRsaOk = 0;
inline constexpr int kRsaBadData = 1025;    // input not below the modulus, or a wrong padding
inline constexpr int kRsaBadLength = 1030;  // input or result longer than the modulus, or a bad bit count

struct RsaPublicKey {
  uint16_t bits;
  uint8_t modulus[kRsaMaxBytes];   // big-endian
  uint8_t exponent[kRsaMaxBytes];  // big-endian, left-padded with zeros
};

// Reads a key record of kRsaKeyRecordSize bytes.
RsaPublicKey RsaKeyFromRecord(const uint8_t* record);

// Raises `input` (big-endian) to the public exponent modulo the modulus and removes the type 1 padding
// (00 01, at least eight FF, 00). On kRsaOk `output` holds the `outLength` bytes after the padding;
// on any other code `outLength` is 0.
int RsaPublicDecrypt(uint8_t (&output)[kRsaMaxBytes], size_t& outLength, const uint8_t* input, size_t inputLength,
                     const RsaPublicKey& key);

}  // namespace kvr
