// PCM WAVE files for the method-5 tests: tones, noise, silence and speech-like bursts in 8 or 16
// bits and any channel count, with optional chunks around the samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kvr::test {

enum class Sound { Tone, Noise, Silence, Speech };

// Sample value (16-bit range) of `sound` at frame i in channel c.
inline std::function<double(size_t, uint32_t)> SoundSource(Sound sound, uint32_t seed = 1) {
  auto random = std::make_shared<std::mt19937>(seed);
  switch (sound) {
    case Sound::Tone:
      return [](size_t i, uint32_t c) { return 9000 * std::sin(double(i) * 0.031 * (c + 1)) + 2000 * std::sin(double(i) * 0.2); };
    case Sound::Noise:
      return [random](size_t, uint32_t) { return double(int32_t((*random)() % 40001) - 20000); };
    case Sound::Silence:
      return [](size_t, uint32_t) { return 0.0; };
    case Sound::Speech:
      // Noise shaped by a slow syllable envelope and a formant-like resonance.
      return [random, state = std::make_shared<double>(0)](size_t i, uint32_t) {
        const double envelope = std::max(0.0, std::sin(double(i) * 0.0007)) * 6000;
        *state = 0.9 * *state + double(int32_t((*random)() % 2001) - 1000) / 1000;
        return envelope * *state / 4 + 300 * std::sin(double(i) * 0.05);
      };
  }
  return {};
}

inline void PutLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += char(uint8_t(v >> (8 * i)));
}

// A RIFF/WAVE file; `extraChunk` adds a LIST chunk (odd size, padded) before the samples and
// `trailer` bytes after them.
inline std::string WaveFile(uint32_t channels, uint32_t bits, size_t frames,
                            const std::function<double(size_t, uint32_t)>& source, bool extraChunk = false,
                            const std::string& trailer = "") {
  std::string samples;
  for (size_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t v = int32_t(std::lround(std::clamp(source(i, c), -32768.0, 32767.0)));
      if (bits == 16)
        PutLe(samples, uint32_t(v), 2);
      else
        samples += char(uint8_t((v >> 8) + 128));
    }
  std::string body = "WAVEfmt ";
  PutLe(body, 16, 4);
  PutLe(body, 1, 2);
  PutLe(body, channels, 2);
  PutLe(body, 44100, 4);
  PutLe(body, 44100 * channels * bits / 8, 4);
  PutLe(body, channels * bits / 8, 2);
  PutLe(body, bits, 2);
  if (extraChunk) {
    body += "LIST";
    PutLe(body, 5, 4);
    body += std::string("INFOx") + '\0';
  }
  body += "data";
  PutLe(body, uint32_t(samples.size()), 4);
  body += samples + trailer;
  std::string file = "RIFF";
  PutLe(file, uint32_t(body.size()), 4);
  return file + body;
}

}  // namespace kvr::test
