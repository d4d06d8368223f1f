// The bytes come from a header that the build generates from resources/lang/english.ini.
#include "kvr/default_language.h"

#include "kvr/english_language_bytes.h"

namespace kvr::tool {

std::string_view DefaultLanguageText() {
  return std::string_view(reinterpret_cast<const char*>(kEnglishLanguageBytes), sizeof kEnglishLanguageBytes);
}

}  // namespace kvr::tool
