// Name and comment bytes. UTF-8 stays UTF-8 by default because readers recognise it by its
// multi-byte sequences; CP437 is only used when every character has a place there.
#include "archiver/entry_text.h"

#include <algorithm>

#include "platform/codepage.h"

namespace kvr {
namespace {

// Decodes one code point of text already known to be valid UTF-8.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  const int trail = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t value = lead & (0x3F >> trail);
  for (int k = 0; k < trail; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return value;
}

void PutUnit(std::string& out, char32_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

StoredName MakeStoredName(std::string_view utf8, bool preferOem) {
  StoredName name;
  name.bytes.assign(utf8);
  std::replace(name.bytes.begin(), name.bytes.end(), '/', '\\');
  std::string oem;
  if (preferOem && FromUtf8(name.bytes, CodePage::Oem, oem)) {
    name.bytes = std::move(oem);
    name.oem = true;
  }
  return name;
}

bool EncodeUtf16Le(std::string_view utf8, std::string& out) {
  if (!IsValidUtf8(utf8)) return false;
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, i);
    if (c < 0x10000) {
      PutUnit(out, c);
    } else {
      PutUnit(out, 0xD800 + ((c - 0x10000) >> 10));
      PutUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return true;
}

bool MakeCommentBytes(std::string_view utf8, CommentTextKind kind, std::string& out) {
  switch (kind) {
    case CommentTextKind::Oem:
      return FromUtf8(utf8, CodePage::Oem, out);
    case CommentTextKind::Utf16Le:
      return EncodeUtf16Le(utf8, out);
    case CommentTextKind::Ansi:
      break;
  }
  out.assign(utf8);
  return true;
}

}  // namespace kvr
