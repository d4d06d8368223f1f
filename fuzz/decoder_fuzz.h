// The body shared by the single-decoder targets: parameters from the front of the input, then one
// entry, or two where the second continues the first as a solid entry. A decoder may hand on the tail
// of a last match that overruns the entry (the CRC then fails), but never more than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/decoder.h"
#include "format/methods.h"
#include "fuzz_bytes.h"
#include "memory_host.h"

namespace kvr::fuzz {

// Unpacked sizes stay small so that one input runs in milliseconds.
inline constexpr uint32_t kMaxUnpackedSize = 1u << 18;
// Windows of 32 KiB to 1 MiB: enough for every distance the small inputs can reach, and cheap to set up.
inline constexpr uint32_t kDictionaryCodes = 6;
inline constexpr uint32_t kSmallestWindow = 32768;
// Far above any match length: only a decoder that runs on past its entry's end comes near it.
inline constexpr size_t kLargestOverrun = 65536;

namespace setting {
inline constexpr uint8_t kHuffmanLevelMask = 0x03;
inline constexpr uint8_t kFilterHeader = 0x04;
inline constexpr uint8_t kSecondEntry = 0x08;
inline constexpr uint8_t kSecondSolid = 0x10;
}  // namespace setting

inline uint32_t MethodFor(MethodFamily family, uint8_t settings) {
  switch (family) {
    case MethodFamily::HuffmanLz: return method::kFirstHuffmanLz + (settings & setting::kHuffmanLevelMask);
    case MethodFamily::Multimedia: return method::kMultimedia;
    case MethodFamily::Ppm: return method::kPpm;
    case MethodFamily::RangeLz: return method::kRangeLz;
  }
  return 0;
}

inline void FuzzDecoder(MethodFamily family, const uint8_t* data, size_t size) {
  FuzzBytes in(data, size);
  const uint8_t settings = in.Byte();
  const uint32_t dictionaryCode = in.Byte() % kDictionaryCodes;
  const int entries = (settings & setting::kSecondEntry) ? 2 : 1;
  MemoryHost host;
  std::unique_ptr<EntryDecoder> decoder = CreateEntryDecoder(family, host);
  if (!decoder) std::abort();
  for (int e = 0; e < entries; ++e) {
    const uint32_t unpacked = in.Number(3) % (kMaxUnpackedSize + 1);
    const size_t packedSize = e + 1 < entries ? in.Number(2) : in.Left();
    host.BeginEntry(in.Take(packedSize), unpacked);
    DecodeParameters parameters;
    parameters.method = MethodFor(family, settings);
    parameters.filterHeader = (settings & setting::kFilterHeader) ? 1 : 0;
    parameters.solid = (e > 0 && (settings & setting::kSecondSolid)) ? 4 : 0;
    parameters.dictionaryBytes = kSmallestWindow << dictionaryCode;
    decoder->DecodeEntry(parameters);
    if (host.output.size() > unpacked + kLargestOverrun) std::abort();
  }
}

}  // namespace kvr::fuzz
