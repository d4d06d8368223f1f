// AES decryption throughput of our cipher against OpenSSL's on the same 64 KiB buffer, in the ECB
// form encrypted entries use. OpenSSL is linked into the benchmarks only, as the yardstick.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "crypto/aes.h"
#include "crypto/secure_zero.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;

// Deterministic filler: byte i is the low 8 bits of i*167+seed, so i=1 with seed 3 gives 170. Both
// benchmarks build the same key and data this way.
std::vector<uint8_t> TestBytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 167 + seed);
  return bytes;
}

void BM_AesDecryptOurs(benchmark::State& state) {
  // The argument is the key length in bits, so 128 gives a 16-byte key and 256 a 32-byte key.
  const std::vector<uint8_t> key = TestBytes(size_t(state.range(0)) / 8, 3);
  std::vector<uint8_t> data = TestBytes(kBufferSize, 11);
  kvr::AesSchedule schedule;
  kvr::AesSetKey(schedule, key.data(), key.size(), kvr::AesDirection::kDecrypt);
  for (auto _ : state) {
    // Decrypts in place one block at a time, in ECB order. Each iteration works on the previous
    // iteration's output, which does not change the amount of work.
    for (size_t at = 0; at < data.size(); at += kvr::kAesBlockSize) {
      kvr::AesDecryptBlock(&data[at], &data[at], schedule);
    }
    benchmark::DoNotOptimize(data.data());
    // These two calls keep the compiler from dropping the stores into data.
    benchmark::ClobberMemory();
  }
  // Wipes the key schedule once timing is over.
  kvr::SecureZero(&schedule, sizeof schedule);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferSize));
}
BENCHMARK(BM_AesDecryptOurs)->Arg(128)->Arg(256);

void BM_AesDecryptOpenssl(benchmark::State& state) {
  const std::vector<uint8_t> key = TestBytes(size_t(state.range(0)) / 8, 3);
  std::vector<uint8_t> data = TestBytes(kBufferSize, 11);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(context, state.range(0) == 128 ? EVP_aes_128_ecb() : EVP_aes_256_ecb(), nullptr, key.data(),
                     nullptr);
  // With padding off, EVP_DecryptUpdate hands back every full block instead of holding the last
  // one for the final call, so each iteration decrypts the whole buffer as the loop above does.
  EVP_CIPHER_CTX_set_padding(context, 0);
  int length = 0;
  for (auto _ : state) {
    EVP_DecryptUpdate(context, data.data(), &length, data.data(), int(data.size()));
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(context);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferSize));
}
BENCHMARK(BM_AesDecryptOpenssl)->Arg(128)->Arg(256);

}  // namespace
