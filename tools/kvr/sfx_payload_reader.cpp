// The payload header is searched in the same window as at start-up; the settings record follows the
// language text behind the header.
#include "kvr/sfx_payload_reader.h"

#include <vector>

#include "format/payload_header.h"
#include "platform/file.h"

namespace kvr::tool {

std::optional<SfxSettings> ReadSelfExtractorSettings(const std::string& path) {
  ScopedFile file(OpenFile(path.c_str(), "r"));
  if (!file.IsOpen() || SeekFile(file.Get(), kPayloadSearchStart, SeekOrigin::Start) != kPayloadSearchStart)
    return std::nullopt;
  std::vector<uint8_t> window(kPayloadSearchWindow);
  const int64_t got = ReadBytes(window.data(), window.size(), file.Get());
  if (got <= 0) return std::nullopt;
  PayloadHeader header;
  const int64_t at = FindPayloadHeader(window.data(), size_t(got), header);
  if (at < 0) return std::nullopt;

  const int64_t settingsAt = kPayloadSearchStart + at + int64_t(kPayloadHeaderSize) + header.languageSize;
  std::vector<uint8_t> record(kMaxSettingsRecordSize);
  if (SeekFile(file.Get(), settingsAt, SeekOrigin::Start) != settingsAt) return std::nullopt;
  const int64_t recordSize = ReadBytes(record.data(), record.size(), file.Get());
  SfxSettings settings;
  if (recordSize <= 0 || !ParseSettings(record.data(), size_t(recordSize), settings)) return std::nullopt;
  return settings;
}

}  // namespace kvr::tool
