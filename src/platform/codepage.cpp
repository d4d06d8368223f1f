// Code-page conversion through the C library's iconv. Descriptors are cached per code page and
// direction and reopened when the environment names another code page, so a changed variable takes
// effect at the next call. When iconv cannot open even the default code page, non-ASCII bytes become
// U+FFFD and nothing converts back.
#include "platform/codepage.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <mutex>

namespace kvr {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

enum class Direction { ToUtf8, FromUtf8 };

// One cached descriptor: `setting` is the environment text it was opened for.
struct Converter {
  bool opened = false;
  std::string setting;
  std::string name;
  iconv_t cd = kNoConverter;
};

std::mutex converterLock;
Converter converters[2][2];

const char* VariableName(CodePage page) {
  return page == CodePage::Oem ? "KVR_OEM_CODEPAGE" : "KVR_ANSI_CODEPAGE";
}
const char* DefaultName(CodePage page) { return page == CodePage::Oem ? "CP437" : "CP1252"; }

// "850" means CP850; any other text is an iconv name as it stands.
std::string RequestedName(const std::string& setting) {
  if (setting.empty()) return {};
  for (char c : setting) {
    if (c < '0' || c > '9') return setting;
  }
  return "CP" + setting;
}

iconv_t OpenConverter(Direction direction, const std::string& name) {
  if (direction == Direction::ToUtf8) return ::iconv_open("UTF-8", name.c_str());
  return ::iconv_open(name.c_str(), "UTF-8");
}

// The descriptor for the code page as the environment names it now. Caller holds converterLock.
Converter& CurrentConverter(CodePage page, Direction direction) {
  Converter& c = converters[page == CodePage::Oem][direction == Direction::FromUtf8];
  const char* value = std::getenv(VariableName(page));
  std::string setting = value != nullptr ? value : "";
  if (c.opened && c.setting == setting) return c;
  if (c.cd != kNoConverter) ::iconv_close(c.cd);
  c.opened = true;
  c.setting = setting;
  c.name = RequestedName(setting);
  c.cd = c.name.empty() ? kNoConverter : OpenConverter(direction, c.name);
  if (c.cd == kNoConverter) {
    c.name = DefaultName(page);
    c.cd = OpenConverter(direction, c.name);
  }
  return c;
}

size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at `pos`, 0 when it is invalid.
size_t ValidSequenceAt(std::string_view bytes, size_t pos) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
  size_t length = SequenceLength(at(0));
  if (length == 0 || pos + length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(at(i))) return 0;
  }
  // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
  if (at(0) == 0xE0 && at(1) < 0xA0) return 0;
  if (at(0) == 0xED && at(1) > 0x9F) return 0;
  if (at(0) == 0xF0 && at(1) < 0x90) return 0;
  if (at(0) == 0xF4 && at(1) > 0x8F) return 0;
  return length;
}

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// Runs iconv over the whole input. With `replace`, an input byte that does not convert becomes U+FFFD
// and conversion goes on after it; without, the first such byte (or any irreversible conversion)
// fails the call.
bool Convert(iconv_t cd, std::string_view in, bool replace, std::string& out) {
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.clear();
  char buffer[1024];
  char* src = const_cast<char*>(in.data());  // iconv's interface is not const-correct
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof(buffer);
    size_t result = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    int error = result == size_t(-1) ? errno : 0;
    out.append(buffer, size_t(dst - buffer));
    if (error == 0 && !replace && result > 0) return false;
    if (error == 0 || error == E2BIG) continue;
    if (!replace) return false;
    out += kReplacement;
    ++src;
    --srcLeft;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Stateful encodings may still owe a shift sequence.
  for (;;) {
    char* dst = buffer;
    size_t dstLeft = sizeof(buffer);
    size_t result = ::iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, size_t(dst - buffer));
    if (result != size_t(-1)) return true;
    if (errno != E2BIG) return replace;
  }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    size_t length = ValidSequenceAt(bytes, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

bool LooksLikeUtf8(std::string_view bytes) { return !IsAscii(bytes) && IsValidUtf8(bytes); }

std::string ToUtf8(std::string_view bytes, CodePage page) {
  if (IsAscii(bytes) || LooksLikeUtf8(bytes)) return std::string(bytes);
  std::string out;
  std::lock_guard<std::mutex> hold(converterLock);
  Converter& c = CurrentConverter(page, Direction::ToUtf8);
  if (c.cd != kNoConverter) {
    Convert(c.cd, bytes, true, out);
    return out;
  }
  for (char ch : bytes) {
    if (static_cast<unsigned char>(ch) < 0x80) {
      out += ch;
    } else {
      out += kReplacement;
    }
  }
  return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  auto unitAt = [&](size_t i) {
    return uint32_t(static_cast<unsigned char>(bytes[2 * i])) |
           uint32_t(static_cast<unsigned char>(bytes[2 * i + 1])) << 8;
  };
  auto isHigh = [](uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  auto isLow = [](uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  std::string out;
  size_t units = bytes.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    uint32_t unit = unitAt(i);
    if (isHigh(unit) && i + 1 < units && isLow(unitAt(i + 1))) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
      ++i;
    } else if (isHigh(unit) || isLow(unit)) {
      out += kReplacement;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

bool FromUtf8(std::string_view text, CodePage page, std::string& out) {
  if (!IsValidUtf8(text)) return false;
  if (IsAscii(text)) {
    out.assign(text);
    return true;
  }
  std::lock_guard<std::mutex> hold(converterLock);
  Converter& c = CurrentConverter(page, Direction::FromUtf8);
  return c.cd != kNoConverter && Convert(c.cd, text, false, out);
}

std::string CodePageName(CodePage page) {
  std::lock_guard<std::mutex> hold(converterLock);
  return CurrentConverter(page, Direction::ToUtf8).name;
}

}  // namespace kvr
