// Feeds arbitrary bytes to the payload parsers: header search, settings record, language text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/payload_header.h"
#include "format/settings_record.h"
#include "frontend/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::PayloadHeader header;
  kvr::FindPayloadHeader(data, size, header);
  kvr::ParseSettings(data, size);
  kvr::StringTable strings;
  strings.LoadLanguageText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
