// Blowfish key schedule and block functions. The initial subkeys and S-boxes are the fractional hex
// digits of pi, computed on first use and kept for the life of the process.
#include "crypto/blowfish.h"

#include <utility>

#include "crypto/byte_order.h"
#include "crypto/pi_digits.h"
#include "crypto/secure_zero.h"

namespace kvr {
namespace {

using crypto_bytes::LoadLe32;
using crypto_bytes::StoreLe32;

constexpr size_t kScheduleWords = kBlowfishSubkeys + kBlowfishBoxes * kBlowfishBoxSize;
static_assert(kScheduleWords == kPiMaxFractionWords);
static_assert(sizeof(BlowfishSchedule) == kScheduleWords * sizeof(uint32_t));

// Word i of the schedule: the subkeys first, then the S-boxes in order.
uint32_t& ScheduleWord(BlowfishSchedule& k, size_t i) {
  if (i < kBlowfishSubkeys) return k.p[i];
  i -= kBlowfishSubkeys;
  return k.s[i / kBlowfishBoxSize][i % kBlowfishBoxSize];
}

struct InitialSchedule {
  InitialSchedule() {
    uint32_t digits[kScheduleWords];
    PiFractionWords(digits, kScheduleWords);
    for (size_t i = 0; i < kScheduleWords; ++i) ScheduleWord(schedule, i) = digits[i];
  }
  BlowfishSchedule schedule;
};

const BlowfishSchedule& PiSchedule() {
  static const InitialSchedule initial;
  return initial.schedule;
}

uint32_t Mix(const BlowfishSchedule& k, uint32_t x) {
  return ((k.s[0][x >> 24] + k.s[1][(x >> 16) & 0xFF]) ^ k.s[2][(x >> 8) & 0xFF]) + k.s[3][x & 0xFF];
}

// The Feistel network; decryption takes the subkeys in reverse order.
void Feistel(uint32_t& left, uint32_t& right, const BlowfishSchedule& k, bool decrypt) {
  uint32_t l = left;
  uint32_t r = right;
  for (size_t round = 0; round < kBlowfishRounds; ++round) {
    l ^= k.p[decrypt ? kBlowfishSubkeys - 1 - round : round];
    r ^= Mix(k, l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= k.p[decrypt ? 1 : kBlowfishRounds];
  l ^= k.p[decrypt ? 0 : kBlowfishRounds + 1];
  left = l;
  right = r;
}

void CryptBlock(uint8_t* block, const BlowfishSchedule& schedule, bool decrypt) {
  uint32_t left = LoadLe32(block);
  uint32_t right = LoadLe32(block + 4);
  Feistel(left, right, schedule, decrypt);
  StoreLe32(block, left);
  StoreLe32(block + 4, right);
}

}  // namespace

bool BlowfishSetKey(BlowfishSchedule& schedule, const uint8_t* key, size_t keyLength) {
  SecureZero(&schedule, sizeof schedule);
  if (keyLength == 0 || keyLength > kBlowfishMaxKeyLength) return false;
  schedule = PiSchedule();
  size_t at = 0;
  for (uint32_t& subkey : schedule.p) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i, at = (at + 1) % keyLength) word = word << 8 | key[at];
    subkey ^= word;
  }
  // Every subkey and S-box entry in turn is replaced by the encryption of the block before it.
  uint32_t left = 0;
  uint32_t right = 0;
  for (size_t i = 0; i < kScheduleWords; i += 2) {
    Feistel(left, right, schedule, false);
    ScheduleWord(schedule, i) = left;
    ScheduleWord(schedule, i + 1) = right;
  }
  return true;
}

void BlowfishEncryptBlock(uint8_t* block, const BlowfishSchedule& schedule) { CryptBlock(block, schedule, false); }

void BlowfishDecryptBlock(uint8_t* block, const BlowfishSchedule& schedule) { CryptBlock(block, schedule, true); }

}  // namespace kvr
