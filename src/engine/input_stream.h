// The only way packed data leaves the archive: serves an entry's packed bytes, never past its packed
// size, decrypts them when the entry is encrypted, and crosses into the next volume in the middle of
// a request when the entry continues there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/decoder.h"
#include "engine/decryptor.h"
#include "engine/error_sink.h"
#include "engine/file_entry.h"
#include "engine/header_cursor.h"

namespace kvr {

// Moves the cursor to the next part of a continuing entry in the following volume.
class PartSource {
 public:
  virtual ~PartSource() = default;
  // Fills `part` with the header of the entry's next part and places the cursor's file at its
  // packed data; false (a code stored) when there is none.
  virtual bool OpenNextPart(FileEntry& part) = 0;
};

class InputStream final : public PackedInput {
 public:
  InputStream(const HeaderCursor& cursor, PartSource& parts, ErrorSink errors)
      : cursor_(cursor), parts_(parts), errors_(errors) {}
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Serves `entry`'s packed bytes from the cursor's file, which stands at their first byte. With a
  // decryptor, every byte served is decrypted through it first.
  void StartEntry(const FileEntry& entry, Decryptor* decryptor);
  int64_t Read(uint8_t* dest, size_t count) override;

  // Packed bytes of the current part not yet served.
  uint64_t PackedLeft() const { return packedLeft_; }
  // The entry goes on in the next volume after the current part.
  bool ContinuesInNextVolume() const { return continues_; }
  // Every packed byte of every part has been served.
  bool Drained() const { return packedLeft_ == 0 && !continues_; }
  // The entry's run is over (a part that failed or the end of the operation).
  void Stop() { continues_ = false; }

 private:
  void TakePart(const FileEntry& part);

  const HeaderCursor& cursor_;
  PartSource& parts_;
  ErrorSink errors_;
  Decryptor* decryptor_ = nullptr;
  uint64_t packedLeft_ = 0;
  bool continues_ = false;
};

}  // namespace kvr
