// The method-5 encoder against the decoder: WAVE parsing, every predictor kind and stereo mode the
// encoder picks, and whole files of 8 and 16 bits in 1, 2 and 6 channels decoded back byte for byte
// with the CRC that covers the parameter header.
#include "archiver/multimedia/method5_encoder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "archiver/lz/bit_writer.h"
#include "archiver/multimedia/channel_coding.h"
#include "archiver/multimedia/wave_layout.h"
#include "codec/codec_test_support.h"
#include "codec/multimedia/method5_decoder.h"
#include "support/wave_builder.h"

namespace kvr {
namespace {

using test::Sound;
using test::SoundSource;
using test::WaveFile;
using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Decoded {
  ErrorCode error;
  Bytes output;
  uint32_t crc;
};

Decoded DecodePacked(const Bytes& packed) {
  test::FakeHost host;
  Method5Decoder decoder(host);
  host.BeginEntry(packed, uint64_t(1) << 36);  // room for anything the stream's lengths describe
  decoder.DecodeEntry(DecodeParameters{5, 0, 0, 0});
  return {host.error, host.output, host.counters.crc};
}

// Each case is a WAVE image that FindPcmWave either maps to its sample run and format, or refuses.
// Bytes 20, 22 and 34 of the standard header are the format tag (3 marks float), the channel count
// and the bits per sample, so each mutated copy breaks exactly one field. In the partial case a
// 6-channel 16-bit frame is 12 bytes, and the 115 bytes cut off after the header hold 9 whole
// frames, so the expected length is 108.
TEST(WaveLayout, FindsPcmSamplesOrRefuses) {
  const std::string mono16 = WaveFile(1, 16, 100, SoundSource(Sound::Tone));
  struct Case {
    const char* name;
    std::string file;
    bool pcm;
    uint64_t offset, length;
    uint32_t channels, bits;
  } cases[] = {
      {"mono 16", mono16, true, 44, 200, 1, 16},
      {"chunk before the samples", WaveFile(2, 8, 50, SoundSource(Sound::Tone), true), true, 58, 100, 2, 8},
      {"partial last frame", WaveFile(6, 16, 10, SoundSource(Sound::Tone)).substr(0, 44 + 115), true, 44, 108, 6, 16},
      {"float samples", [&] { std::string f = mono16; f[20] = 3; return f; }(), false, 0, 0, 0, 0},
      {"24-bit samples", [&] { std::string f = mono16; f[34] = 24; return f; }(), false, 0, 0, 0, 0},
      {"33 channels", [&] { std::string f = mono16; f[22] = 33; return f; }(), false, 0, 0, 0, 0},
      {"not RIFF", "RIFX" + mono16.substr(4), false, 0, 0, 0, 0},
      {"no data chunk", mono16.substr(0, 36), false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = ToBytes(c.file);
    const auto layout = audio::FindPcmWave(bytes, bytes.size());
    ASSERT_EQ(layout.has_value(), c.pcm);
    // A refused file has no layout, so its field columns are not checked.
    if (!c.pcm) continue;
    EXPECT_EQ(layout->dataOffset, c.offset);
    EXPECT_EQ(layout->dataLength, c.length);
    EXPECT_EQ(layout->channels, c.channels);
    EXPECT_EQ(layout->bitsPerSample, c.bits);
  }
}

// One mono block holding `coding`, as the decoder sees it.
Bytes MonoBlockStream(const audio::ChannelCoding& coding, uint32_t n) {
  lzenc::BitWriter out;
  // Three little-endian 32-bit words, the third being the sample byte count (2 per 16-bit mono
  // sample). Together with the six bytes after them they make the 18-byte header that
  // FirstBlockHeader skips and that CrcPrefix returns.
  const uint32_t header[] = {0, 0, 2 * n};
  for (uint32_t v : header)
    for (int i = 0; i < 4; ++i) out.WriteByte(uint8_t(v >> (8 * i)));
  for (uint32_t b : {1u, 16u, 0u, 0u, 0u, 0u}) out.WriteByte(uint8_t(b));
  // One bit that marks an explicit length, stereo mode 0, then the frame count in 13 bits.
  // FirstBlockHeader reads them back in the same order, so `n` must stay below 8192.
  out.Write(1, 1);
  out.Write(0, 2);
  out.Write(n, 13);
  audio::ChannelCoder::Write(out, coding);
  return out.Finish();
}

TEST(ChannelCoder, EveryPredictorKindTheEncoderPicksDecodesBack) {
  std::mt19937 random(3);
  auto noise = [&](int amplitude) { return int32_t(random() % (2 * amplitude + 1)) - amplitude; };
  std::vector<std::pair<std::string, std::vector<int32_t>>> signals;
  auto add = [&](const std::string& name, size_t n, const std::function<int32_t(size_t)>& f) {
    std::vector<int32_t> s(n);
    // The decoder writes 16-bit samples, so every signal is clamped to that range to make the
    // round trip comparable.
    for (size_t i = 0; i < n; ++i) s[i] = std::clamp(f(i), -32768, 32767);
    signals.emplace_back(name, s);
  };
  add("silence", 4608, [](size_t) { return 0; });
  add("white noise", 4608, [&](size_t) { return noise(30000); });
  add("steps", 3000, [&](size_t i) { return int32_t(i / 200) * 1000 + noise(1); });
  add("ramp", 4608, [](size_t i) { return int32_t(i) * 7 - 16000; });
  add("parabola", 4000, [](size_t i) { return int32_t(i * i / 1000) - 8000; });
  add("tone", 4608, [&](size_t i) { return int32_t(12000 * std::sin(double(i) * 0.05)) + noise(2); });
  add("chord", 4608, [&](size_t i) {
    return int32_t(5000 * (std::sin(double(i) * 0.031) + std::sin(double(i) * 0.047) + std::sin(double(i) * 0.11)));
  });
  // A second-order recursion driven by noise, so only a predictor with feedback tracks it well.
  add("resonance", 4608, [&, y1 = 0.0, y2 = 0.0](size_t) mutable {
    const double y = 1.8 * y1 - 0.9 * y2 + noise(300);
    y2 = y1, y1 = y;
    return int32_t(y);
  });
  // A cubic has constant third differences, which gives the higher fixed orders something to win
  // on.
  add("cubic", 60, [](size_t i) { return int32_t(i) * (int32_t(i) - 30) * (int32_t(i) - 60); });
  // Quiet noise, a slow loud tone and ramps in turn: each suits another of orders 0-2.
  add("switching", 4608, [quiet = std::mt19937(7)](size_t i) mutable {
    const int32_t at = int32_t(i % 800);
    switch ((i / 800) % 3) {
      case 0: return int32_t(quiet() % 81) - 40;
      case 1: return int32_t(12000 * std::sin(double(i) * 0.01));
      default: return at * 16 - 6000;
    }
  });
  add("short", 7, [](size_t i) { return int32_t(i) * 1000; });
  // Alternating extremes make the largest possible residuals for the Rice coder.
  add("loud residuals", 4608, [&](size_t i) { return i % 2 == 0 ? 32767 : -32768; });

  std::set<std::string> kinds;
  audio::ChannelCoder coder;
  for (const auto& [name, samples] : signals) {
    SCOPED_TRACE(name);
    const audio::ChannelCoding& coding = coder.Choose(samples);
    // Each choice is reduced to a label, and the loop at the end requires every listed label to
    // turn up at least once over all the signals. "lpc+emphasis" is recorded but not required.
    kinds.insert(coding.lpc ? (coding.emphasis ? "lpc+emphasis" : "lpc") : "fixed " + std::to_string(coding.fixedOrder));
    kinds.insert(coding.rice.adaptive ? "adaptive rice" : "fixed rice");
    // A predictor with precision below 15 counts as coarse.
    if (coding.lpc && coding.predictor.precision < 15) kinds.insert("coarse lpc");
    const Decoded d = DecodePacked(MonoBlockStream(coding, uint32_t(samples.size())));
    ASSERT_EQ(d.error, ERR_NONE);
    std::vector<int32_t> decoded(samples.size());
    // Rebuilds each sample from its two little-endian bytes. The int16_t cast restores the sign
    // before the comparison with the int32_t originals.
    for (size_t i = 0; i < samples.size(); ++i) decoded[i] = int16_t(d.output[2 * i] | d.output[2 * i + 1] << 8);
    EXPECT_EQ(decoded, samples);
  }
  for (const char* kind : {"fixed 0", "fixed 1", "fixed 2", "fixed 3", "fixed 4", "lpc", "coarse lpc", "adaptive rice", "fixed rice"})
    EXPECT_TRUE(kinds.count(kind)) << kind << " never chosen";
}

// The header of the first block of a 16-bit file packed without a chunk before its samples.
struct BlockHeader {
  uint32_t frames;
  uint32_t stereoMode;
};

BlockHeader FirstBlockHeader(const Bytes& packed) {
  test::FakeHost host;
  BitInput input(host);
  // The input has to allocate its buffers before it can start an entry.
  EXPECT_TRUE(input.Allocate());
  host.BeginEntry(packed, 0);
  input.StartEntry();
  // Skips the 18-byte parameter header and a plain 44-byte WAVE header, which is why this only
  // fits files with no chunk before their samples.
  for (int i = 0; i < 18 + 44; ++i) input.ReadBits(8);
  const uint32_t explicitLength = input.ReadBits(1);
  const uint32_t mode = input.ReadBits(2);
  // When the explicit bit is clear, the block has the implicit length of 4608 frames.
  return {explicitLength != 0 ? input.ReadBits(13) : 4608u, mode};
}

TEST(Method5Encoder, PicksEveryStereoMode) {
  std::mt19937 random(4);
  auto noise = [&] { return double(int32_t(random() % 4001) - 2000); };
  auto tone = [](size_t i) { return 8000 * std::sin(double(i) * 0.02); };
  struct Case {
    const char* name;
    std::function<double(size_t, uint32_t)> source;
    uint32_t mode;
  } cases[] = {
      {"independent", [&](size_t, uint32_t c) { return c == 0 ? noise() / 16 : noise(); }, 0},
      {"noisy right", [&](size_t i, uint32_t c) { return tone(i) + (c == 1 ? noise() : 0); }, 1},
      {"noisy left", [&](size_t i, uint32_t c) { return tone(i) + (c == 0 ? noise() : 0); }, 2},
      {"opposite noise", [&, n = 0.0](size_t i, uint32_t c) mutable {
         // The noise is drawn on channel 0 and reused negated on the next call. Provided channel 1
         // follows channel 0 within a frame, left plus right then carries no noise at all.
         if (c == 0) n = noise();
         return tone(i) + (c == 0 ? n : -n);
       }, 3},
  };
  Method5Encoder encoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = ToBytes(WaveFile(2, 16, 4608, c.source));
    Bytes packed;
    ASSERT_EQ(encoder.Encode({}, file, packed), ERR_NONE);
    EXPECT_EQ(FirstBlockHeader(packed).stereoMode, c.mode);
    EXPECT_EQ(DecodePacked(packed).output, file);
  }
}

TEST(Method5Encoder, SplitsABlockWhereTheSoundChanges) {
  std::mt19937 random(5);
  struct Case {
    const char* name;
    uint32_t channels;
    std::function<double(size_t, uint32_t)> source;
    uint32_t firstLength;
  } cases[] = {
      {"steady tone", 1, [](size_t i, uint32_t) { return 8000 * std::sin(double(i) * 0.03); }, 4608},
      {"silence, then noise", 1, [&](size_t i, uint32_t) { return i < 2304 ? 0.0 : double(int32_t(random() % 20001) - 10000); }, 2304},
      {"tone, then a click train", 2, [&](size_t i, uint32_t c) {
         return i < 3456 ? 6000 * std::sin(double(i) * 0.05 + c) : (i % 7 == 0 ? 20000.0 : -3000.0 * c);
       }, 2304},
  };
  Method5Encoder encoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole file must still decode back byte for byte, whatever lengths the blocks were split
    // into.
    const Bytes file = ToBytes(WaveFile(c.channels, 16, 2 * 4608 + 100, c.source));
    Bytes packed;
    ASSERT_EQ(encoder.Encode({}, file, packed), ERR_NONE);
    EXPECT_EQ(FirstBlockHeader(packed).frames, c.firstLength);
    EXPECT_EQ(DecodePacked(packed).output, file);
  }
}

TEST(Method5Encoder, WholeFilesDecodeBackWithTheHeaderInTheCrc) {
  Method5Encoder encoder;
  for (uint32_t bits : {16u, 8u})
    for (uint32_t channels : {1u, 2u, 6u})
      for (Sound sound : {Sound::Tone, Sound::Noise, Sound::Silence, Sound::Speech}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels, sound " << int(sound));
        // 10000 frames: two implicit 16-bit blocks and an explicit one; past the 8-bit predictor's
        // first decisions.
        const Bytes file = ToBytes(WaveFile(channels, bits, 10000, SoundSource(sound), sound == Sound::Speech, "tail"));
        Bytes packed;
        ASSERT_EQ(encoder.Encode({}, file, packed), ERR_NONE);
        const Decoded d = DecodePacked(packed);
        ASSERT_EQ(d.error, ERR_NONE);
        EXPECT_TRUE(d.output == file);
        // The decoder's CRC runs over the 18 header bytes first and then over the whole original
        // file, not over the samples alone.
        const std::span<const uint8_t> prefix = encoder.CrcPrefix();
        ASSERT_EQ(prefix.size(), 18u);
        EXPECT_EQ(d.crc, UpdateCrc32(UpdateCrc32(kCrcPreset, prefix.data(), prefix.size()), file.data(), file.size()));
        // Only noise is exempt from the bound that the packed data be under half the file size.
        if (sound != Sound::Noise) {
          EXPECT_LT(packed.size(), file.size() / 2);
        }
      }
}

TEST(Method5Encoder, OtherDataTravelsAsRawBytes) {
  Method5Encoder encoder;
  // An empty file, text, and a WAVE header cut at 30 bytes before any data chunk all fail
  // FindPcmWave. Each must still come back unchanged.
  for (const std::string& text : {std::string(), std::string("plain text, not a WAVE file"),
                                  WaveFile(1, 16, 10, SoundSource(Sound::Tone)).substr(0, 30)}) {
    const Bytes file = ToBytes(text);
    Bytes packed;
    ASSERT_EQ(encoder.Encode({}, file, packed), ERR_NONE);
    const Decoded d = DecodePacked(packed);
    ASSERT_EQ(d.error, ERR_NONE);
    EXPECT_EQ(d.output, file);
  }
}

}  // namespace
}  // namespace kvr
