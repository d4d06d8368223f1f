// Decoding one entry inside a run: stored entries are copied, the others go to the decoder of their
// method family, kept for the whole run so that solid entries continue its state. The run is the
// decoders' host: packed bytes come from the input stream, decoded bytes go to the disk writer.
#include <algorithm>
#include <new>

#include "format/block_format.h"
#include "format/little_endian.h"
#include "format/methods.h"
#include "engine/extraction_run.h"
#include "engine/percent.h"
#include "util/crc32.h"
#include "util/allocation.h"

namespace kvr {
namespace {

constexpr size_t kStoredBufferSize = 65536;
constexpr uint32_t kMaxPercent = 100;

}  // namespace

PackedInput& ExtractionRun::Input() { return stream_; }

bool ExtractionRun::WriteOutput(const uint8_t* data, size_t size) {
  if (!writing_ || size == 0) return true;
  return writer_.Write(data, size);
}

bool ExtractionRun::ReportProgress() {
  const auto percent = uint32_t(std::min<uint64_t>(PercentOf(counters_.done, counters_.unpackedSize), kMaxPercent));
  if (!callbacks_.OnProgress(percent, counters_.lastStep)) return errors_.Fail(ERR_CANCELLED);
  return true;
}

void ExtractionRun::CopyStored() {
  if (storedBuffer_.empty()) {
    if (!Allocated([&] { storedBuffer_.resize(kStoredBufferSize); })) {
      errors_.Fail(ERR_NO_MEMORY);
      return;
    }
  }
  uint8_t* buffer = storedBuffer_.data();
  uint64_t expected = counters_.unpackedSize;
  while (!stream_.Drained() && !errors_.Failed()) {
    const int64_t n = stream_.Read(buffer, kStoredBufferSize);
    if (n < 0) break;
    if (n == 0) {
      if (stream_.Drained()) break;  // an empty last part
      // The archive ended inside the entry's packed data; no password can mend that.
      streamEnded_ = true;
      errors_.FailIfClear(ERR_BAD_DATA);
      break;
    }
    const size_t count = size_t(std::min<uint64_t>(uint64_t(n), expected));
    counters_.done += count;
    counters_.lastStep = uint32_t(count);
    ReportProgress();
    counters_.crc = UpdateCrc32(counters_.crc, buffer, count);
    WriteOutput(buffer, count);
    expected -= count;
  }
}

// False (a code stored) when the method has no decoder here.
bool ExtractionRun::RunDecoder(const FileEntry& entry) {
  MethodFamily family;
  if (!MethodFamilyOf(entry.method, family)) return errors_.Fail(ERR_UNKNOWN_METHOD);
  std::unique_ptr<EntryDecoder>& decoder = decoders_[size_t(family)];
  if (!decoder) {
    if (!Allocated([&] { decoder = CreateEntryDecoder(family, *this); })) return errors_.Fail(ERR_NO_MEMORY);
    if (!decoder) return errors_.Fail(ERR_UNKNOWN_METHOD);  // this build has no decoder for it
  }
  DecodeParameters parameters;
  parameters.method = entry.method;
  parameters.filterHeader = entry.filterHeader;
  parameters.solid = entry.flags & file_flag::kSolid;
  parameters.dictionaryBytes = DictionaryBytes(DictionaryCode(entry.flags));
  decoder->DecodeEntry(parameters);
  return true;
}

void ExtractionRun::DecodeEntry(const FileEntry& entry) {
  if (entry.versionNeeded != kFormatVersion) {
    errors_.Fail(ERR_UNSUPPORTED);
    return;
  }
  counters_ = EntryCounters{};
  counters_.unpackedSize = counters_.toWrite = entry.unpackedSize;
  counters_.x86Bound = uint32_t(entry.unpackedSize);
  counters_.crc = kCrcPreset;
  expectedCrc_ = entry.crc;
  streamEnded_ = false;
  if (entry.method == method::kStored)
    CopyStored();
  else if (!RunDecoder(entry))
    return;
  // A wrong CRC says the data is damaged; it must not hide a failure that has another cause.
  const ErrorCode code = errors_.Code();
  if (!stream_.ContinuesInNextVolume() && counters_.crc != expectedCrc_ && code != ERR_CANCELLED &&
      code != ERR_WRITE && code != ERR_NO_MEMORY && !streamEnded_)
    errors_.Fail(entry.encryption ? ERR_BAD_PASSWORD : ERR_CRC);
}

// The entry goes on in the next volume: open it, count its selected bytes for the caller, and stand
// at the packed data of the continued part, whose header holds the whole file's CRC.
bool ExtractionRun::OpenNextPart(FileEntry& part) {
  if (!cursor_.NextVolumePath(&callbacks_) || !cursor_.OpenVolume()) return false;
  VolumeStarted();
  cursor_.AllowContinued(true);
  do {
    if (!cursor_.Next(part)) return errors_.FailIfClear(ERR_BAD_DATA);  // the volume holds no continuation
  } while (!part.isEntry);
  expectedCrc_ = part.crc;
  return cursor_.SeekToData(part);
}

}  // namespace kvr
