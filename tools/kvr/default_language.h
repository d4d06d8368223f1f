// The English language text that `kvr sfx` embeds when no --lang file is given. It is compiled into
// the kvr binary, so building a self-extractor does not need the source tree.
#pragma once

#include <string_view>

namespace kvr::tool {

std::string_view DefaultLanguageText();

}  // namespace kvr::tool
