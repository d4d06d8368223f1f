// One SHA-2 compression function for both word sizes; the variants differ in their word type, round
// count, rotation amounts and constants. The constants are the first 32 or 64 fraction bits of the
// square roots (initial values) and cube roots (round constants) of the first primes.
#include "crypto/sha2.h"

#include "crypto/byte_order.h"
#include "crypto/secure_zero.h"

namespace kvr {
namespace {

using crypto_bytes::LoadBe32;
using crypto_bytes::LoadBe64;
using crypto_bytes::StoreBe32;
using crypto_bytes::StoreBe64;

// Both variants chain eight words (a to h).
constexpr size_t kStateWords = 8;
// A block is sixteen words: 64 bytes with 32-bit words, 128 bytes with 64-bit words.
constexpr size_t kMessageWords = 16;

struct Sha256Variant {
  using Word = uint32_t;
  static constexpr size_t kRounds = 64;
  // Bytes of the message bit count that padding appends at the end of the last block.
  static constexpr size_t kLengthFieldBytes = 8;
  // Rotations of the two big sigmas, then rotations and shift of the two small ones.
  static constexpr unsigned kBig0[3] = {2, 13, 22};
  static constexpr unsigned kBig1[3] = {6, 11, 25};
  static constexpr unsigned kSmall0[3] = {7, 18, 3};
  static constexpr unsigned kSmall1[3] = {17, 19, 10};
  // The starting chaining values that Init copies into the context.
  static constexpr Word kInitial[kStateWords] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                                 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
  // Indexed by round number in Compress, one constant per round.
  static constexpr Word kRound[kRounds] = {
      0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
      0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
      0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
      0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
      0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
      0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
      0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
      0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
  };
  // Message words and digest words are both big-endian.
  static Word Load(const uint8_t* p) { return LoadBe32(p); }
  static void Store(uint8_t* p, Word v) { StoreBe32(p, v); }
};

// Same shape as Sha256Variant, but with 64-bit words, 80 rounds and a 16-byte length field.
struct Sha512Variant {
  using Word = uint64_t;
  static constexpr size_t kRounds = 80;
  // The 64-bit words use a 16-byte length field.
  static constexpr size_t kLengthFieldBytes = 16;
  static constexpr unsigned kBig0[3] = {28, 34, 39};
  static constexpr unsigned kBig1[3] = {14, 18, 41};
  static constexpr unsigned kSmall0[3] = {1, 8, 7};
  static constexpr unsigned kSmall1[3] = {19, 61, 6};
  static constexpr Word kInitial[kStateWords] = {
      0x6A09E667F3BCC908, 0xBB67AE8584CAA73B, 0x3C6EF372FE94F82B, 0xA54FF53A5F1D36F1,
      0x510E527FADE682D1, 0x9B05688C2B3E6C1F, 0x1F83D9ABFB41BD6B, 0x5BE0CD19137E2179,
  };
  static constexpr Word kRound[kRounds] = {
      0x428A2F98D728AE22, 0x7137449123EF65CD, 0xB5C0FBCFEC4D3B2F, 0xE9B5DBA58189DBBC,
      0x3956C25BF348B538, 0x59F111F1B605D019, 0x923F82A4AF194F9B, 0xAB1C5ED5DA6D8118,
      0xD807AA98A3030242, 0x12835B0145706FBE, 0x243185BE4EE4B28C, 0x550C7DC3D5FFB4E2,
      0x72BE5D74F27B896F, 0x80DEB1FE3B1696B1, 0x9BDC06A725C71235, 0xC19BF174CF692694,
      0xE49B69C19EF14AD2, 0xEFBE4786384F25E3, 0x0FC19DC68B8CD5B5, 0x240CA1CC77AC9C65,
      0x2DE92C6F592B0275, 0x4A7484AA6EA6E483, 0x5CB0A9DCBD41FBD4, 0x76F988DA831153B5,
      0x983E5152EE66DFAB, 0xA831C66D2DB43210, 0xB00327C898FB213F, 0xBF597FC7BEEF0EE4,
      0xC6E00BF33DA88FC2, 0xD5A79147930AA725, 0x06CA6351E003826F, 0x142929670A0E6E70,
      0x27B70A8546D22FFC, 0x2E1B21385C26C926, 0x4D2C6DFC5AC42AED, 0x53380D139D95B3DF,
      0x650A73548BAF63DE, 0x766A0ABB3C77B2A8, 0x81C2C92E47EDAEE6, 0x92722C851482353B,
      0xA2BFE8A14CF10364, 0xA81A664BBC423001, 0xC24B8B70D0F89791, 0xC76C51A30654BE30,
      0xD192E819D6EF5218, 0xD69906245565A910, 0xF40E35855771202A, 0x106AA07032BBD1B8,
      0x19A4C116B8D2D0C8, 0x1E376C085141AB53, 0x2748774CDF8EEB99, 0x34B0BCB5E19B48A8,
      0x391C0CB3C5C95A63, 0x4ED8AA4AE3418ACB, 0x5B9CCA4F7763E373, 0x682E6FF3D6B2B8A3,
      0x748F82EE5DEFB2FC, 0x78A5636F43172F60, 0x84C87814A1F0AB72, 0x8CC702081A6439EC,
      0x90BEFFFA23631E28, 0xA4506CEBDE82BDE9, 0xBEF9A3F7B2C67915, 0xC67178F2E372532B,
      0xCA273ECEEA26619C, 0xD186B8C721C0C207, 0xEADA7DD6CDE0EB1E, 0xF57D4F7FEE6ED178,
      0x06F067AA72176FBA, 0x0A637DC5A2C898A6, 0x113F9804BEF90DAE, 0x1B710B35131C471B,
      0x28DB77F523047D84, 0x32CAAB7B40C72493, 0x3C9EBE0A15C9BEBC, 0x431D67C49C100D4C,
      0x4CC5D4BECB3E42B6, 0x597F299CFC657E2A, 0x5FCB6FAB3AD6FAEC, 0x6C44198C4A475817,
  };
  static Word Load(const uint8_t* p) { return LoadBe64(p); }
  static void Store(uint8_t* p, Word v) { StoreBe64(p, v); }
};

// `n` must lie between 1 and kBits-1, as every table amount does. Zero would shift by the whole
// word width.
template <class Word>
constexpr Word Rotr(Word v, unsigned n) {
  constexpr unsigned kBits = 8 * sizeof(Word);
  return (v >> n) | (v << (kBits - n));
}

template <class Word>
Word BigSigma(Word v, const unsigned (&r)[3]) { return Rotr(v, r[0]) ^ Rotr(v, r[1]) ^ Rotr(v, r[2]); }

// Unlike BigSigma, the third term is a plain right shift, so bits that fall off are lost. For
// SHA-256 small sigma 0 this is rotr 7 ^ rotr 18 ^ shr 3.
template <class Word>
Word SmallSigma(Word v, const unsigned (&r)[3]) { return Rotr(v, r[0]) ^ Rotr(v, r[1]) ^ (v >> r[2]); }

// Runs one block through the compression function and adds the result into `state`. `block` must
// hold kMessageWords words, which is the variant's block size.
template <class V>
void Compress(typename V::Word* state, const uint8_t* block) {
  using Word = typename V::Word;
  // Sized for every round, because each round reads its own schedule word.
  Word w[V::kRounds];
  for (size_t i = 0; i < kMessageWords; ++i) w[i] = V::Load(block + sizeof(Word) * i);
  for (size_t i = kMessageWords; i < V::kRounds; ++i) {
    // Each word mixes four earlier ones. At i = 16 it reads w[14], w[9], w[1] and w[0]. Unsigned
    // arithmetic wraps modulo the word size, which the algorithm relies on.
    w[i] = SmallSigma(w[i - 2], V::kSmall1) + w[i - 7] + SmallSigma(w[i - 15], V::kSmall0) + w[i - 16];
  }
  Word v[kStateWords];
  for (size_t i = 0; i < kStateWords; ++i) v[i] = state[i];
  for (size_t i = 0; i < V::kRounds; ++i) {
    // These names are references into `v`, so t1 and t2 must be computed before the shift below.
    // After the shift, `a` would read the old h's neighbour rather than the current a.
    const Word& a = v[0]; const Word& b = v[1]; const Word& c = v[2];
    const Word& e = v[4]; const Word& f = v[5]; const Word& g = v[6];
    // `(e & f) ^ (~e & g)` takes each bit from f where e is 1 and from g where e is 0.
    const Word t1 = v[7] + BigSigma(e, V::kBig1) + ((e & f) ^ (~e & g)) + V::kRound[i] + w[i];
    // The majority function: each bit is whatever at least two of a, b, c hold.
    const Word t2 = BigSigma(a, V::kBig0) + ((a & b) ^ (a & c) ^ (b & c));
    // Moves h←g, …, b←a. After this shift v[4] holds the old d, so the next line gives e = d + t1.
    for (size_t k = kStateWords - 1; k > 0; --k) v[k] = v[k - 1];
    v[4] += t1;
    v[0] = t1 + t2;
  }
  // Adds the working values into the chaining state, as opposed to replacing it.
  for (size_t i = 0; i < kStateWords; ++i) state[i] += v[i];
  // The schedule and working values derive from message bytes, so both are wiped before returning.
  SecureZero(w, sizeof w);
  SecureZero(v, sizeof v);
}

template <class V, class Context>
void Init(Context& context) {
  // Resets the whole context, block buffer included, before the initial values are loaded.
  context = Context{};
  for (size_t i = 0; i < kStateWords; ++i) context.state[i] = V::kInitial[i];
}

template <class V, class Context>
void Update(Context& context, const uint8_t* data, size_t length) {
  // The lambda compresses any block AbsorbBytes hands it into this context's own state.
  AbsorbBytes(context.buffer, data, length, [&](const uint8_t* block) { Compress<V>(context.state, block); });
}

template <class V, class Context>
void Final(Context& context, uint8_t* digest) {
  // Padding carries a big-endian bit count of kLengthFieldBytes, and any block it completes is
  // compressed the same way as in Update.
  PadAndFinish(context.buffer, V::kLengthFieldBytes, LengthOrder::kBigEndian,
               [&](const uint8_t* block) { Compress<V>(context.state, block); });
  // Gives 8 × 4 = 32 bytes for SHA-256 and 8 × 8 = 64 bytes for SHA-512. `digest` must have room
  // for that many.
  for (size_t i = 0; i < kStateWords; ++i) V::Store(digest + sizeof(typename V::Word) * i, context.state[i]);
  // The context is unusable afterwards until Init runs again.
  SecureZero(&context, sizeof context);
}

}  // namespace

void Sha256Init(Sha256Context& context) { Init<Sha256Variant>(context); }
void Sha256Update(Sha256Context& context, const uint8_t* data, size_t length) {
  Update<Sha256Variant>(context, data, length);
}
void Sha256Final(Sha256Context& context, uint8_t* digest) { Final<Sha256Variant>(context, digest); }

bool Sha256(uint8_t* digest, const uint8_t* data, size_t length) {
  // A zero length returns before the digest is written, so callers must check the result rather
  // than read `digest`.
  if (length == 0) return false;
  // Lives on the stack only. Sha256Final wipes it before returning.
  Sha256Context context;
  Sha256Init(context);
  Sha256Update(context, data, length);
  Sha256Final(context, digest);
  return true;
}

// SHA-512 offers only the streaming form: there is no one-shot SHA-512 function.
void Sha512Init(Sha512Context& context) { Init<Sha512Variant>(context); }
void Sha512Update(Sha512Context& context, const uint8_t* data, size_t length) {
  Update<Sha512Variant>(context, data, length);
}
void Sha512Final(Sha512Context& context, uint8_t* digest) { Final<Sha512Variant>(context, digest); }

}  // namespace kvr
