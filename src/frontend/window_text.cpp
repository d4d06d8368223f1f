// Mnemonic markers rewritten one character at a time; a trailing lone "&" is kept as it is.
#include "frontend/window_text.h"

namespace kvr {

std::string UnderlineMnemonic(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&' && i + 1 < text.size() && text[++i] != '&') out += '_', c = text[i];
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

}  // namespace kvr
