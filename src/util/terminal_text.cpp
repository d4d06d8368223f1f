// The control-character filter behind every text the programs print from an archive or payload.
#include "util/terminal_text.h"

namespace kvr {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
// U+0080..U+009F in UTF-8: the lead byte 0xC2 and a second byte in this range.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;
constexpr char kReplacement = '?';

bool IsC1At(std::string_view text, size_t i) {
  if (static_cast<unsigned char>(text[i]) != kC1Lead || i + 1 >= text.size()) return false;
  const auto next = static_cast<unsigned char>(text[i + 1]);
  return next >= kC1First && next <= kC1Last;
}

}  // namespace

std::string TerminalSafe(std::string_view text, LineBreaks lineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool kept = lineBreaks == LineBreaks::Keep && (c == '\n' || c == '\t');
    if ((c < kFirstPrintable && !kept) || c == kDelete) {
      out += kReplacement;
    } else if (IsC1At(text, i)) {
      out += kReplacement;
      ++i;
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace kvr
