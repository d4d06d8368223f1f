// Packed-byte requests: bounded by the entry's packed size, decrypted in place, and continued across
// volume boundaries for entries marked as continuing.
#include "engine/input_stream.h"

#include <algorithm>
#include <new>

#include "engine/archive_engine.h"
#include "platform/file.h"
#include "util/aligned_block.h"

namespace kvr {

InputStream* InputStream::Create(ArchiveEngine& engine) {
  auto* buffer = static_cast<uint8_t*>(AllocateAligned(kBufferSize));
  if (buffer == nullptr) return nullptr;
  InputStream* stream = new (std::nothrow) InputStream(engine, buffer);
  if (stream == nullptr) FreeAligned(buffer);
  return stream;
}

InputStream::~InputStream() { FreeAligned(buffer_); }

int64_t InputStream::Read(uint8_t* dest, size_t count) {
  ArchiveEngine& e = engine_;
  size_t sum = 0;
  while (count > 0) {
    if (e.counters_.packedLeft == 0) {
      // A part may hold no packed bytes at all: switch volumes before reading, not only after.
      if (!e.continuesInNextVolume_) break;
      if (!e.OpenNextVolume()) return -1;
      continue;
    }
    const size_t chunk = size_t(std::min<uint64_t>(count, e.counters_.packedLeft));
    const int64_t n = ReadBytes(dest + sum, chunk, e.archiveFile_);
    if (n < 0) {
      e.SetError(ERR_FILE_ACCESS);
      return int64_t(sum);
    }
    e.counters_.packedLeft -= uint64_t(n);
    sum += size_t(n);
    count -= size_t(n);
    if (size_t(n) < chunk) break;  // the file ended early
    if (!(e.counters_.packedLeft == 0 && e.continuesInNextVolume_)) break;
  }
  if (e.encryptionKind_ != 0 && sum > 0) e.DecryptEntryData(dest, sum);
  return int64_t(sum);
}

}  // namespace kvr
