// Display helpers: printable names and times, and the tool's sentences for engine results.
#include "kvr/display_text.h"

#include <cstdio>

namespace kvr::tool {

std::string Printable(std::string_view text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) {
      out += '?';
      ++i;
    } else {
      const bool kept = keepLines && (byte == '\n' || byte == '\t');
      out += ((byte < 0x20 && !kept) || byte == 0x7F) ? '?' : char(byte);
    }
  }
  return out;
}

std::string DisplayName(std::string_view storedName) {
  std::string name(storedName);
  for (char& c : name)
    if (c == '\\') c = '/';
  return Printable(name);
}

std::string FormatCivil(const CivilTime& time, char separator) {
  if (time.year < 0 || time.year > 9999) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", time.year, time.month, time.day, separator,
                time.hour, time.minute, time.second);
  return text;
}

std::string ErrorSentence(ErrorCode code) {
  switch (code) {
    case ERR_NONE: return "no error";
    case ERR_CANCELLED: return "cancelled";
    case ERR_FILE_ACCESS: return "cannot open, read or create a file";
    case ERR_NO_MEMORY: return "out of memory";
    case ERR_WRITE: return "cannot write all data (disk full?)";
    case ERR_BAD_PARAMETER: return "invalid parameter";
    case ERR_UNKNOWN_METHOD: return "unknown compression method";
    case ERR_TARGET_IS_ARCHIVE: return "an entry would overwrite the archive itself";
    case ERR_BAD_PASSWORD: return "wrong password";
    case ERR_CRC: return "CRC error: the data is damaged";
    case ERR_UNSUPPORTED: return "not supported by this version (encrypted, or from a newer archiver)";
    case ERR_NOT_IMPLEMENTED: return "not implemented";
    case ERR_BAD_DATA: return "damaged or invalid data";
    case ERR_RESERVED_28082:
    case ERR_NOT_ARCHIVE: return "not a KVR archive";
    case ERR_NO_ENCRYPTION: return "a directory password needs a file password as well";
    case ERR_SIGNATURE_FORMAT:
    case ERR_SIGNATURE_BROKEN:
    case ERR_SIGNATURE_BUFFER:
    case ERR_SIGNATURE_DECRYPT: return "the archive's signature does not verify";
    case ERR_CONTINUED_ENTRY: return "an entry continues from a previous volume";
    case ERR_NO_VOLUME_CALLBACK: return "the next volume is missing";
    default: return "failed";
  }
}

std::string DescribeError(ErrorCode code) { return ErrorSentence(code) + " (" + ErrorName(code) + ")"; }

}  // namespace kvr::tool
