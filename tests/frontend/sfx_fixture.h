// Self-extractors for the front-end tests: the English language text, settings with test defaults,
// and a writer that puts a stub, the payload and a stored archive into one file.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "archiver/sfx_builder.h"
#include "frontend/frontend_state.h"
#include "support/temp_dir.h"

namespace kvr::test {

struct SfxEntry {
  std::string name;  // stored name, "\" or "/" between folders
  std::string data;
  bool directory = false;
};

inline std::string EnglishLanguage() { return ReadWholeFile(KVR_SOURCE_DIR "/resources/lang/english.ini"); }

// Dialog flow, mode 0, the given target folder, nothing else.
inline SfxSettings TestSettings(const std::string& folder) {
  SfxSettings settings;
  settings.defaultFolder = folder;
  return settings;
}

inline std::vector<uint8_t> BytesOf(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Writes stub + payload + archive to `path` and checks that every step succeeded.
inline void WriteSfx(const std::string& path, std::span<const uint8_t> stub, const SfxSettings& settings,
                     const std::vector<SfxEntry>& entries, const std::string& language = EnglishLanguage()) {
  SfxFileWriter sfx;
  ASSERT_EQ(sfx.Create(path, stub, SfxPayload{language, settings}), ERR_NONE) << sfx.ErrorText();
  for (const SfxEntry& entry : entries) {
    const ErrorCode added =
        entry.directory
            ? sfx.Archive().AddDirectory(entry.name, EntryMetadata{})
            : sfx.Archive().AddData(std::span(reinterpret_cast<const uint8_t*>(entry.data.data()), entry.data.size()),
                                    entry.name, EntryMetadata{});
    ASSERT_EQ(added, ERR_NONE) << sfx.ErrorText();
  }
  ASSERT_EQ(sfx.Finish(), ERR_NONE) << sfx.ErrorText();
}

// The stub part for tests that run the front end in-process: any bytes will do.
inline std::vector<uint8_t> DummyStub() { return std::vector<uint8_t>(1000, 0x90); }

}  // namespace kvr::test
