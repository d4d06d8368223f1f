// Piece-by-piece RSA public decryption into one buffer, bounds-checked against its capacity.
#include "crypto/rsa_blocks.h"

#include <algorithm>
#include <cstring>

#include "crypto/secure_zero.h"

namespace kvr {
namespace {

// Fills `output` from offset `outLength` onward. The caller sets `outLength` to 0 and owns
// `piece`, so it can wipe `piece` however this returns.
ErrorCode DecryptPieces(const uint8_t* input, size_t inputLength, uint8_t* output, size_t& outLength,
                        size_t capacity, const RsaPublicKey& key, uint8_t (&piece)[kRsaMaxBytes]) {
  // This early rejection is only a first bound. Each piece's output is checked again below,
  // because a short piece can decrypt to more bytes than it occupies.
  if (inputLength > capacity) return ERR_SIGNATURE_BUFFER;
  // Pieces are kRsaMaxBytes long and the last may be shorter: a 300-byte input goes as 128, 128
  // and 44 bytes.
  for (size_t at = 0; at < inputLength; at += kRsaMaxBytes) {
    size_t pieceLength = 0;
    if (RsaPublicDecrypt(piece, pieceLength, input + at, std::min(kRsaMaxBytes, inputLength - at), key) != kRsaOk) {
      return ERR_SIGNATURE_DECRYPT;
    }
    // The check is written as a subtraction because outLength never exceeds capacity, so `capacity
    // - outLength` cannot wrap, while `outLength + pieceLength` could.
    if (pieceLength > capacity - outLength) return ERR_SIGNATURE_BUFFER;
    std::memcpy(output + outLength, piece, pieceLength);
    outLength += pieceLength;
  }
  return ERR_NONE;
}

}  // namespace

ErrorCode RsaDecryptBlocks(const uint8_t* input, size_t inputLength, uint8_t* output, size_t& outLength,
                           size_t capacity, const RsaPublicKey& key) {
  outLength = 0;
  uint8_t piece[kRsaMaxBytes];
  const ErrorCode code = DecryptPieces(input, inputLength, output, outLength, capacity, key, piece);
  // The wipe runs on success and on every error code alike.
  SecureZero(piece, sizeof piece);
  if (code != ERR_NONE) outLength = 0;
  return code;
}

}  // namespace kvr
