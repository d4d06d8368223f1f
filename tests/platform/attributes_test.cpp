// Tests of the attribute mapping: read-only toggles a file's write bits (restored per the umask), has no
// effect on folders, and never acts through a symbolic link; stored permission bits under the umask.
#include "platform/attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform_fixture.h"

namespace kvr {
namespace {

using test::ModeOf;

// Runs the attribute and permission calls on real files, folders and links in a fresh temporary
// folder, then checks the resulting mode with ModeOf and the flags read back. Setting read-only on
// a file removes every write bit. Clearing it gives back owner write plus each write bit the umask
// allows. Folders and links keep their modes. Permissions set through a handle are masked by the
// umask, while reading them also reports set-id bits.
class AttributesTest : public test::TempFolderTest {};

TEST_F(AttributesTest, ReadOnlyTogglesWriteBitsOfAFile) {
  struct Row {
    const char* name;
    mode_t umask;
    mode_t before;
    mode_t readOnly;  // after setting read-only
    mode_t cleared;   // after clearing it again
  };
  // Cleared modes are readOnly plus owner write plus the write bits the umask permits: under umask
  // 002, 0444 gains 0200 and 0020 to give 0664, and under 077 only 0200 returns, giving 0600.
  const Row rows[] = {
      {"umask 022", 022, 0644, 0444, 0644},
      {"umask 002", 002, 0664, 0444, 0664},
      {"umask 077", 077, 0600, 0400, 0600},
      {"owner write even when the umask denies it", 0222, 0644, 0444, 0644},
      {"all write bits go", 022, 0666, 0444, 0644},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScopedUmask mask(row.umask);
    std::string path = At("file");
    WriteText(path, "x");
    ASSERT_EQ(chmod(path.c_str(), row.before), 0);

    ASSERT_EQ(SetAttributesAt(path.c_str(), kAttrReadOnly | kAttrArchive), 0);
    EXPECT_EQ(ModeOf(path), row.readOnly);
    uint32_t attributes = 0;
    ASSERT_TRUE(GetAttributesAt(path.c_str(), attributes));
    EXPECT_EQ(attributes, kAttrReadOnly | kAttrArchive);

    // After the reset only the archive flag still reads back.
    ASSERT_EQ(ResetAttributes(path.c_str()), 0);
    EXPECT_EQ(ModeOf(path), row.cleared);
    ASSERT_TRUE(GetAttributesAt(path.c_str(), attributes));
    EXPECT_EQ(attributes, kAttrArchive);
    unlink(path.c_str());
  }
}

TEST_F(AttributesTest, ClearingKeepsAWritableFileAsItIs) {
  test::ScopedUmask mask(002);
  std::string path = At("private");
  WriteText(path, "x");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // The read-only flag is not set here, and umask 002 would allow group write, yet the mode stays
  // 0600: the write bits are not widened.
  EXPECT_EQ(SetAttributesAt(path.c_str(), kAttrArchive | kAttrHidden | kAttrSystem), 0);
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(AttributesTest, FolderIgnoresReadOnly) {
  std::string folder = At("dir");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(SetAttributesAt(folder.c_str(), kAttrReadOnly), 0);
  EXPECT_EQ(ModeOf(folder), 0755u);
  uint32_t attributes = 0;
  ASSERT_TRUE(GetAttributesAt(folder.c_str(), attributes));
  // A folder reports only the directory flag, even though read-only was just requested.
  EXPECT_EQ(attributes, kAttrDirectory);
}

// Stored permission bits are given under the umask, to files and folders alike, never with the
// set-id or sticky bits; reading them keeps those bits.
TEST_F(AttributesTest, PermissionBitsUnderTheUmask) {
  // Each want is permissions without set-id and sticky bits, masked by the umask: 0775 under 077
  // gives 0700, and 01777 under 022 gives 0755.
  const struct {
    const char* name;
    bool folder;
    mode_t umask;
    uint32_t permissions;
    mode_t want;
  } rows[] = {
      {"executable", false, 022, 0755, 0755},
      {"private file, umask 022", false, 022, 0600, 0600},
      {"executable, umask 077", false, 077, 0775, 0700},
      {"set-id bits dropped", false, 022, 06755, 0755},
      {"no permissions at all", false, 022, 0, 0},
      {"folder, sticky bit dropped", true, 022, 01777, 0755},
      {"folder its owner may not write", true, 002, 0555, 0555},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScopedUmask mask(row.umask);
    const std::string path = At(row.folder ? "dir" : "file");
    if (row.folder) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else {
      WriteText(path, "x");
    }
    // Every entry starts at 04700, so the read below can show that GetPermissionsAt keeps the
    // set-user-ID bit.
    ASSERT_EQ(chmod(path.c_str(), 04700), 0);
    uint32_t permissions = 0;
    ASSERT_TRUE(GetPermissionsAt(path.c_str(), permissions));
    EXPECT_EQ(permissions, 04700u);
    const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    // The handle is opened read-only, which works for folders as well as files.
    EXPECT_EQ(SetPermissionsOf(handle, row.permissions), 0);
    close(handle);
    EXPECT_EQ(ModeOf(path), row.want);
    chmod(path.c_str(), 0700);
    if (row.folder) {
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
  uint32_t permissions = 0;
  EXPECT_FALSE(GetPermissionsAt(At("missing").c_str(), permissions));
  EXPECT_FALSE(GetPermissionsAt(nullptr, permissions));
}

TEST_F(AttributesTest, LinksAndMissingPaths) {
  std::string target = At("target");
  WriteText(target, "x");
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  ASSERT_EQ(symlink(target.c_str(), At("link").c_str()), 0);
  // The call reports success through the link, but the target's mode must stay 0644.
  EXPECT_EQ(SetAttributesAt(At("link").c_str(), kAttrReadOnly), 0);
  EXPECT_EQ(ModeOf(target), 0644u);

  uint32_t attributes = 0;
  // A missing path returns ENOENT itself, not -1.
  EXPECT_EQ(SetAttributesAt(At("missing").c_str(), kAttrReadOnly), ENOENT);
  EXPECT_FALSE(GetAttributesAt(At("missing").c_str(), attributes));
  EXPECT_NE(SetAttributesAt(nullptr, 0), 0);
  EXPECT_FALSE(GetAttributesAt(nullptr, attributes));
}

}  // namespace
}  // namespace kvr
