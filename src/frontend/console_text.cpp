// Small text conversions for the terminal and standard-error interfaces.
#include "frontend/console_text.h"

namespace kvr {

std::string ConsoleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The backslash and its "r" are both skipped.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
      ++i;
    } else if (c == '\r') {
      // When an LF follows this CR, nothing is emitted here and the LF is copied on the next step;
      // a CR with no LF after it becomes LF.
      if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}

std::string WithoutMnemonic(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The "&" is skipped and the next character is copied as it is, so "&&" gives "&". A trailing
    // "&" is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string KeyboardWords(std::string_view text) {
  static constexpr struct {
    std::string_view mouse;
    std::string_view keyboard;
  } kWords[] = {{"Click on ", "Press "}, {"click on ", "press "}, {"Click", "Press"}, {"click", "press"}};
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    bool replaced = false;
    for (const auto& word : kWords) {
      if (text.starts_with(word.mouse)) {
        out += word.keyboard;
        text.remove_prefix(word.mouse.size());
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      // Where no word matches, one character is copied and the text moves on by one.
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace kvr
