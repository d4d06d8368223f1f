// Building a self-extractor: the stub executable, then the payload (header, language text, settings
// record), then a KVR archive. The layout limits of the stub are checked here so that a file that the
// stub could not read is never produced: the payload header must lie in the stub's search window and
// the archive's main header in the first 256 KiB of the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/write_status.h"
#include "format/settings_record.h"
#include "platform/file.h"

namespace kvr {

struct SfxPayload {
  std::string language;  // the language file's bytes (INI text)
  SfxSettings settings;
};

// The settings record as the stub reads it. Refuses a text longer than its cap (the stub would cut it
// and read the rest as the following fields).
ErrorCode SerializeSfxSettings(const SfxSettings& settings, std::vector<uint8_t>& out, WriteStatus& status);

// Everything in front of the archive: the stub (padded with zeros to the payload search start when
// shorter), the payload header, the language text and the settings record. Refuses with
// ERR_BAD_PARAMETER and a sentence in `status`: an empty language text or one of 64 KiB or more, a text
// over its cap, a stub whose own bytes already read as a payload header, a stub so long that the payload
// header falls outside the search window, and a prefix that pushes the main header past 256 KiB.
ErrorCode BuildSfxPrefix(std::span<const uint8_t> stub, const SfxPayload& payload, std::vector<uint8_t>& out,
                         WriteStatus& status);

// Writes a self-extractor file. Create writes the prefix and attaches the archive writer behind it;
// the caller adds entries through Archive(); Finish completes the archive, closes the file and gives
// it execute permission.
class SfxFileWriter {
 public:
  SfxFileWriter() = default;
  SfxFileWriter(const SfxFileWriter&) = delete;
  SfxFileWriter& operator=(const SfxFileWriter&) = delete;

  ErrorCode Create(const std::string& path, std::span<const uint8_t> stub, const SfxPayload& payload,
                   const WriterOptions& options = {});
  ArchiveWriter& Archive() { return writer_; }
  ErrorCode Finish(const FinishOptions& options = {});

  ErrorCode Error() const { return status_.Failed() ? status_.code : writer_.Error(); }
  const std::string& ErrorText() const { return status_.Failed() ? status_.text : writer_.ErrorText(); }

 private:
  WriteStatus status_;
  ArchiveWriter writer_;
  ScopedFile file_;
  std::string path_;
};

}  // namespace kvr
