// The self-extractor's payload search and settings record: the input stands for the searched part of
// the program file; behind a header that is found, the language text is stepped over and the settings
// record that follows is parsed, as at start-up.
#include <cstddef>
#include <cstdint>

#include "format/payload_header.h"
#include "format/settings_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::PayloadHeader header;
  const int64_t at = kvr::FindPayloadHeader(data, size, header);
  if (at < 0) return 0;
  const size_t settingsAt = size_t(at) + kvr::kPayloadHeaderSize + size_t(header.languageSize);
  kvr::SfxSettings settings;
  if (settingsAt <= size) kvr::ParseSettings(data + settingsAt, size - settingsAt, settings);
  return 0;
}
