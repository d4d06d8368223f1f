// Loading the language file into the string table: read the file, settle its encoding, look up each
// numbered key, convert the escapes, and refuse a translation that broke the signature message.
#include "frontend/string_table.h"

#include <memory>
#include <new>

#include "frontend/ini_reader.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "util/allocation.h"

namespace kvr {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr size_t kReadChunk = 64 * 1024;

// The whole file, or false when it cannot be read or is larger than kMaxLanguageFileBytes.
bool ReadWholeFile(const char* path, std::string& out) {
  ScopedFile file(OpenFile(path, "rb"));
  if (!file.IsOpen()) return false;
  out.clear();
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kReadChunk]);
  if (!chunk) return false;
  for (;;) {
    int64_t got = ReadBytes(chunk.get(), kReadChunk, file.Get());
    if (got < 0) return false;
    if (got == 0) return true;
    if (out.size() + size_t(got) > kMaxLanguageFileBytes) return false;
    out.append(chunk.get(), size_t(got));
  }
}

}  // namespace

void ConvertEscapes(std::string& text) {
  size_t write = 0;
  for (size_t read = 0; read < text.size(); ++read) {
    char next = (read + 1 < text.size()) ? text[read + 1] : '\0';
    if (text[read] == '\\' && next == 'n') {
      text[write++] = '\r';
      text[write++] = '\n';
      ++read;
    } else if (text[read] == '\\' && next == 't') {
      text[write++] = '\t';
      ++read;
    } else {
      text[write++] = text[read];
    }
  }
  text.resize(write);
}

std::string LanguageTextToUtf8(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return ToUtf8(bytes, CodePage::Ansi);
}

bool StringTable::LoadLanguage(const char* path) {
  bool loaded = false;
  const bool allocated = Allocated([&] {
    std::string bytes;
    loaded = path != nullptr && ReadWholeFile(path, bytes) && LoadLanguageText(bytes);
  });
  return allocated && loaded;
}

// An allocation failure is a language that did not load; nothing is thrown past the loader.
bool StringTable::LoadLanguageText(std::string_view bytes) {
  bool loaded = false;
  const bool allocated = Allocated([&] { loaded = ReadLanguageText(bytes); });
  return allocated && loaded;
}

bool StringTable::ReadLanguageText(std::string_view bytes) {
  IniText ini(LanguageTextToUtf8(bytes));
  if (ini.GetValue("description", "0").empty()) return false;
  for (int k = 0; k < kStringCount; ++k) {
    std::string value = ini.GetValue("data", std::to_string(k));
    if (value.empty()) return false;
    ConvertEscapes(value);
    strings_[size_t(k)] = std::move(value);
  }
  return CountStringInserts(kSignatureStringIndex, kSignatureStringInserts);
}

bool StringTable::CountStringInserts(int index, int expected) const {
  if (index < 0 || index >= kStringCount) return false;
  const std::string& text = strings_[size_t(index)];
  int count = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] == 's') ++count;
  }
  return count == expected;
}

const std::string& StringTable::Get(int index) const {
  static const std::string kEmpty;
  if (index < 0 || index >= kStringCount) return kEmpty;
  return strings_[size_t(index)];
}

}  // namespace kvr
