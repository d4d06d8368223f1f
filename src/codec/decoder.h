// The seam between the extraction driver and the method decoders. The driver implements DecoderHost
// (packed bytes in, unpacked bytes out, a sticky error code); each method family provides an
// EntryDecoder. Decoders never see engine or front-end types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codec/entry_counters.h"
#include "util/error_codes.h"

namespace kvr {

// Packed bytes of the current entry. Returns the bytes placed in `dest` (fewer than asked at the end
// of the entry's packed data or of the file), or -1 when a needed volume switch failed; other
// failures arrive through the host's error code.
class PackedInput {
 public:
  virtual ~PackedInput() = default;
  virtual int64_t Read(uint8_t* dest, size_t count) = 0;
};

class DecoderHost {
 public:
  virtual ~DecoderHost() = default;
  virtual PackedInput& Input() = 0;
  virtual EntryCounters& Counters() = 0;
  virtual ErrorCode GetErrorCode() const = 0;
  virtual void SetErrorCode(ErrorCode code) = 0;
  // Hands decoded bytes to the output file (nothing when the entry is only decoded, not written);
  // false with ERR_WRITE stored on a short write.
  virtual bool WriteOutput(const uint8_t* data, size_t size) = 0;
  // Asks the front end for leave to go on, with Counters().done and lastStep; false (ERR_CANCELLED
  // stored) when it refuses.
  virtual bool ReportProgress() = 0;
};

// Methods 1-4 share one decoder, as do the others by family.
enum class MethodFamily { HuffmanLz, Multimedia, Ppm, RangeLz };

struct DecodeParameters {
  uint32_t method = 0;
  uint32_t filterHeader = 0;     // non-zero: the packed data starts with a filter word
  uint32_t solid = 0;            // the entry's solid flag value (4 or 0)
  uint32_t dictionaryBytes = 0;  // 1 << (dictionary code + 15)
};

class EntryDecoder {
 public:
  virtual ~EntryDecoder() = default;
  // Decodes one entry; failures are stored through the host.
  virtual void DecodeEntry(const DecodeParameters& parameters) = 0;
};

// The family of a method 1-7; false for 0 (stored, copied by the driver) and unknown methods.
bool MethodFamilyOf(uint32_t method, MethodFamily& family);
// A decoder for the family bound to `host`, or nullptr when this build has none for it.
std::unique_ptr<EntryDecoder> CreateEntryDecoder(MethodFamily family, DecoderHost& host);

}  // namespace kvr
