// The self-extractor's language text: the strings are loaded from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frontend/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::StringTable strings;
  strings.LoadLanguageText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
