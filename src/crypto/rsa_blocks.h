// RSA public decryption of a message longer than one block: the certificate of a signature is three
// blocks, its signed record one. Errors are the engine's signature codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/rsa.h"
#include "util/error_codes.h"

namespace kvr {

// Decrypts `input` in pieces of kRsaMaxBytes (the last may be shorter) and concatenates the outputs.
// ERR_SIGNATURE_BUFFER when the input is longer than `capacity` or an output would not fit in it (a
// short piece may decrypt to more bytes than it has); ERR_SIGNATURE_DECRYPT when a piece fails. On any
// error `outLength` is 0.
ErrorCode RsaDecryptBlocks(const uint8_t* input, size_t inputLength, uint8_t* output, size_t& outLength,
                           size_t capacity, const RsaPublicKey& key);

}  // namespace kvr
