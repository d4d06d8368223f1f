// Helpers for the front-end tests: the temporary-folder fixture and scoped environment of
// tests/support, and writers for payload files (padding, header, language text, settings record) and
// language texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "support/folder_test.h"
#include "support/scoped_env.h"

namespace kvr::test {

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline bool FolderIsEmpty(const std::string& path) {
  return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

// Little-endian record writer for headers and settings records.
class ByteWriter {
 public:
  ByteWriter& U32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes_ += char((v >> shift) & 0xFF);
    return *this;
  }
  ByteWriter& Raw(std::string_view data) {
    bytes_.append(data);
    return *this;
  }
  // A text field: its length (as stored, may lie) and then `data`.
  ByteWriter& Text(std::string_view data, std::optional<int32_t> storedLength = std::nullopt) {
    U32(uint32_t(storedLength.value_or(int32_t(data.size()))));
    return Raw(data);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

inline std::string PayloadHeaderBytes(int32_t languageSize, int32_t version = 5,
                                      uint32_t magicNumber = 110798) {
  return ByteWriter().Raw("KV5SFX").U32(magicNumber).U32(uint32_t(version)).U32(uint32_t(languageSize)).bytes();
}

// A settings record with every text empty but the default folder (68 + 4 bytes).
inline std::string SimpleSettings() {
  ByteWriter w;
  w.U32(0).U32(0).U32(0).Text("").Text("").U32(0).Text("").Text("out").Text("").U32(1).U32(0);
  w.Text("").Text("").Text("").Text("").U32(0).U32(0);
  return w.bytes();
}

// A language text that loads: every string "String k", string 34 with four "%s".
inline std::string ValidLanguage(int skipKey = -1) {
  std::string text = "[description]\n0=Test\n[data]\n";
  for (int k = 0; k < 74; ++k) {
    if (k == skipKey) continue;
    text += std::to_string(k) + "=" + (k == 34 ? "%s %s %s %s" : "String " + std::to_string(k)) + "\n";
  }
  return text;
}

// An executable image: `offset` bytes of padding after the 50000 that the search skips, the header,
// the language text and the settings record. The padding never contains the magic.
inline std::string PayloadFile(size_t offset, std::string_view language, std::string_view settings,
                               std::optional<int32_t> languageSize = std::nullopt) {
  std::string file(50000 + offset, '\x90');
  file += PayloadHeaderBytes(languageSize.value_or(int32_t(language.size())));
  file.append(language);
  file.append(settings);
  return file;
}

}  // namespace kvr::test
