// Packed-byte requests: bounded by the entry's packed size, decrypted in place, and continued across
// volume boundaries for entries marked as continuing.
#include "engine/input_stream.h"

#include <algorithm>

#include "format/block_format.h"
#include "format/little_endian.h"
#include "platform/file.h"

namespace kvr {

void InputStream::TakePart(const FileEntry& part) {
  packedLeft_ = part.packedSize;
  continues_ = part.flags & file_flag::kContinues;
}

void InputStream::StartEntry(const FileEntry& entry, Decryptor* decryptor) {
  TakePart(entry);
  decryptor_ = decryptor;
}

int64_t InputStream::Read(uint8_t* dest, size_t count) {
  const size_t capacity = count;
  size_t sum = 0;
  while (count > 0) {
    if (packedLeft_ == 0) {
      // A part may hold no packed bytes at all: switch volumes before reading, not only after.
      if (!continues_) break;
      FileEntry part;
      if (!parts_.OpenNextPart(part)) return -1;
      TakePart(part);
      continue;
    }
    const size_t chunk = size_t(std::min<uint64_t>(count, packedLeft_));
    const int64_t n = ReadBytes(dest + sum, chunk, cursor_.File());
    if (n < 0) {
      errors_.Fail(ERR_FILE_ACCESS);
      return int64_t(sum);
    }
    packedLeft_ -= uint64_t(n);
    sum += size_t(n);
    count -= size_t(n);
    if (size_t(n) < chunk) break;  // the file ended early
    if (!(packedLeft_ == 0 && continues_)) break;
  }
  if (decryptor_ != nullptr && sum > 0) decryptor_->DecryptEntryData(dest, sum, capacity);
  return int64_t(sum);
}

}  // namespace kvr
