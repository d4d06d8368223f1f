// MD5 compression and padding. The 64 additive constants are floor(2^32 * |sin(i + 1)|) as the RFC
// defines them; the round functions and shift amounts follow its four rounds.
#include "crypto/md5.h"

#include <algorithm>

#include "crypto/byte_order.h"
#include "crypto/secure_zero.h"

namespace kvr {
namespace {

using crypto_bytes::LoadLe32;
using crypto_bytes::Rotl32;
using crypto_bytes::StoreLe32;

constexpr size_t kSteps = 64;
constexpr size_t kStepsPerRound = 16;
constexpr size_t kMessageWords = 16;
constexpr size_t kLengthFieldBytes = 8;

// Indexed by step, 0 to 63, so each of the 64 steps adds its own constant.
constexpr uint32_t kSine[kSteps] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Left-rotation amounts: four per round, repeated through the round's 16 steps.
constexpr uint8_t kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Runs one 64-byte block through 64 steps and folds the result into `state`. Each step's round,
// step / 16, picks the boolean function and the message word. For example, step 17 reads word
// (5*17+1)%16 = 6, step 33 reads (3*33+5)%16 = 8, and step 50 reads (7*50)%16 = 14.
void Compress(uint32_t* state, const uint8_t* block) {
  uint32_t x[kMessageWords];
  for (size_t i = 0; i < kMessageWords; ++i) x[i] = LoadLe32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (size_t step = 0; step < kSteps; ++step) {
    const size_t round = step / kStepsPerRound;
    uint32_t f;
    size_t word;
    switch (round) {
      case 0: f = (b & c) | (~b & d); word = step; break;
      case 1: f = (d & b) | (~d & c); word = (5 * step + 1) % kMessageWords; break;
      case 2: f = b ^ c ^ d; word = (3 * step + 5) % kMessageWords; break;
      default: f = c ^ (b | ~d); word = (7 * step) % kMessageWords; break;
    }
    // The rotation amount cycles through the round's four values by step % 4.
    const uint32_t rotated = Rotl32(a + f + kSine[step] + x[word], kShifts[round][step % 4]);
    // Rotates the registers: a takes d, d takes c, c takes b, and b gains the rotated sum.
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  // The feed-forward adds the block's result to the chaining state, modulo 2^32.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  // `x` holds message words, so it is wiped before returning.
  SecureZero(x, sizeof x);
}

}  // namespace

void Md5Init(Md5Context& context) {
  // The buffer starts empty, with `used` and `totalBytes` both zero.
  context = Md5Context{{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476}, {}};
}

void Md5Update(Md5Context& context, const uint8_t* data, size_t length) {
  AbsorbBytes(context.buffer, data, length, [&](const uint8_t* block) { Compress(context.state, block); });
}

void Md5Final(Md5Context& context, uint8_t* digest) {
  // The bit length goes in as eight little-endian bytes. With 56 bytes buffered, the 0x80 byte
  // makes `used` 57, which is more than 64 - 8, so two blocks are compressed.
  PadAndFinish(context.buffer, kLengthFieldBytes, LengthOrder::kLittleEndian,
               [&](const uint8_t* block) { Compress(context.state, block); });
  for (size_t i = 0; i < 4; ++i) StoreLe32(digest + 4 * i, context.state[i]);
  // After this wipe the state is all zeros, so the context needs Md5Init again before any further
  // use.
  SecureZero(&context, sizeof context);
}

void Md5(const uint8_t* data, size_t length, uint8_t* digest) {
  Md5Context context;
  Md5Init(context);
  // Longer input is cut. A 300-byte input hashes only its first 276 bytes.
  Md5Update(context, data, std::min(length, kMd5OneShotMaxInput));
  Md5Final(context, digest);
}

}  // namespace kvr
