// A source tree whose files and folders differ in their permission bits (an executable, a private
// file, a set-user-ID program, a folder its owner may not write to with a file inside), and the check
// that an extracted copy has them as the umask allows, for the process tests of kvr and kvrsfx.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/file_modes.h"
#include "support/temp_dir.h"
#include "support/wave_builder.h"

namespace kvr::test {

struct PermissionItem {
  const char* path;
  mode_t mode;
  bool folder;
};

// Parents before their children.
inline constexpr PermissionItem kPermissionItems[] = {
    {"src", 0755, true},           {"src/tool", 0755, false},   {"src/secret", 0600, false},
    {"src/tone.wav", 0640, false}, {"src/setuid", 04755, false}, {"src/ro", 0555, true},
    {"src/ro/inside.txt", 0644, false},
};
inline constexpr mode_t kPermissionBitsOnly = 0777;

// Contents first, modes afterwards, children before their parents.
inline void MakePermissionTree(const TempDir& dir) {
  for (const PermissionItem& item : kPermissionItems) {
    if (item.folder) {
      std::filesystem::create_directories(dir / item.path);
    } else {
      const std::string name = item.path;
      WriteWholeFile(dir / name, name.ends_with(".wav") ? WaveFile(1, 16, 4000, SoundSource(Sound::Tone))
                                                        : "#!/bin/sh\necho " + name + "\n");
    }
  }
  for (size_t i = std::size(kPermissionItems); i-- > 0;)
    ASSERT_EQ(::chmod((dir / kPermissionItems[i].path).c_str(), kPermissionItems[i].mode), 0);
}

// Every item below `root` with its bits less the umask, set-id bits dropped.
inline void ExpectPermissions(const std::string& root, mode_t umask) {
  for (const PermissionItem& item : kPermissionItems) {
    const std::string path = root + "/" + item.path;
    EXPECT_EQ(std::filesystem::is_directory(path), item.folder) << path;
    EXPECT_EQ(ModeOf(path), item.mode & kPermissionBitsOnly & ~umask) << path;
  }
  EXPECT_EQ(ReadWholeFile(root + "/src/ro/inside.txt"), "#!/bin/sh\necho src/ro/inside.txt\n");
}

}  // namespace kvr::test
