// Name and comment bytes. UTF-8 stays UTF-8 by default because readers recognise it by its
// multi-byte sequences; CP437 is only used when every character has a place there.
#include "archiver/entry_text.h"

#include <algorithm>

#include "format/block_format.h"
#include "platform/codepage.h"
#include "util/path.h"

namespace kvr {
namespace {

// Decodes one code point of text already known to be valid UTF-8.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  // There are no bounds checks. The caller must pass valid UTF-8 with `i` on a lead byte.
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  // The lead byte gives the count of continuation bytes: 0xF0 and above three, 0xE0 and above two,
  // otherwise one.
  const int trail = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For "é" (C3 A9): 0xC3 & 0x1F =
  // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  char32_t value = lead & (0x3F >> trail);
  for (int k = 0; k < trail; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return value;
}

void PutUnit(std::string& out, char32_t unit) {
  // The low byte comes first, giving UTF-16LE.
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A first component such as "c:" followed by a separator, which readers take for a drive.
bool StartsWithDrive(std::string_view text) { return text.size() >= 3 && text[1] == ':' && IsSeparator(text[2]); }

bool HasDotDotComponent(std::string_view text) {
  size_t start = 0;
  // The `<=` visits the empty component after a trailing separator. Only a component exactly "..",
  // as in "a/..", matches; "..." does not.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (text.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// The order of the checks decides which reason is reported when several apply.
NameFit CheckStoredName(std::string_view utf8, bool preferOem) {
  if (!IsValidUtf8(utf8)) return NameFit::kNotUtf8;
  if (HasControlCharacter(utf8)) return NameFit::kControlCharacter;
  // Length counts the stored bytes, which are OEM bytes when preferOem succeeds, not the UTF-8
  // length.
  if (MakeStoredName(utf8, preferOem).bytes.size() > kMaxNameLength) return NameFit::kTooLong;
  if (StartsWithDrive(utf8)) return NameFit::kDriveRoot;
  if (HasDotDotComponent(utf8)) return NameFit::kDotDot;
  return NameFit::kFits;
}

std::string NameFitText(NameFit fit) {
  switch (fit) {
    case NameFit::kFits: break;
    case NameFit::kTooLong: return "the name is longer than the " + std::to_string(kMaxNameLength) + " bytes an archive keeps";
    case NameFit::kNotUtf8: return "the name is not valid UTF-8, so it would be extracted under another name";
    case NameFit::kControlCharacter: return "the name holds control characters, which extraction refuses";
    case NameFit::kDriveRoot: return "the name starts like a drive (\"x:/\"), which readers strip";
    case NameFit::kDotDot: return "the name has a \"..\" part, which extraction refuses";
  }
  return "the name fits";
}

// Empty and "." components vanish and ".." stays. For example, "a//./b/" gives "a\b".
std::string ExtractedPlace(std::string_view utf8) {
  std::string place;
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t end = start;
    while (end < utf8.size() && !IsSeparator(utf8[end])) ++end;
    const std::string_view part = utf8.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!place.empty()) place += '\\';
      place += part;
    }
    start = end + 1;
  }
  return place;
}

StoredName MakeStoredName(std::string_view utf8, bool preferOem) {
  StoredName name;
  name.bytes.assign(utf8);
  // Separators are replaced before the OEM conversion, so both stored forms use "\".
  std::replace(name.bytes.begin(), name.bytes.end(), '/', '\\');
  std::string oem;
  // If the conversion fails, the UTF-8 bytes are kept and `oem` stays false.
  if (preferOem && FromUtf8(name.bytes, CodePage::Oem, oem)) {
    name.bytes = std::move(oem);
    name.oem = true;
  }
  return name;
}

bool EncodeUtf16Le(std::string_view utf8, std::string& out) {
  // Validity is checked before `out` is cleared, so invalid input leaves `out` as it was.
  if (!IsValidUtf8(utf8)) return false;
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, i);
    if (c < 0x10000) {
      PutUnit(out, c);
    } else {
      // A surrogate pair is used above U+FFFF. For U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and
      // 0xF600 & 0x3FF = 0x200 gives DE00.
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
  // ANSI comments store the UTF-8 bytes unchanged and always succeed.
  out.assign(utf8);
  return true;
}

}  // namespace kvr
