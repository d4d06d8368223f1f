// Shared helpers for the platform tests: the temporary-folder fixture and scoped environment of
// tests/support, text files in the folder, and a scoped umask that is undone when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "support/file_modes.h"
#include "support/folder_test.h"
#include "support/scoped_env.h"

namespace kvr::test {

// The shared temporary-folder fixture, with the plain-stdio text helpers the platform tests use.
class TempFolderTest : public FolderTest {
 protected:
  void WriteText(const std::string& path, const std::string& text) const;
  // The file's content, or "<missing>" when it cannot be opened.
  std::string ReadText(const std::string& path) const;
};

inline void TempFolderTest::WriteText(const std::string& path, const std::string& text) const {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

inline std::string TempFolderTest::ReadText(const std::string& path) const {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
  fclose(f);
  return text;
}

inline bool PathExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace kvr::test
