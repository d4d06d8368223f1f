// Tests of creation below a chosen folder: missing folders are made, and every component that is a
// link or not a folder stops the walk, whether it was there before or not.
#include "platform/below_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform_fixture.h"

namespace kvr {
namespace {

using test::ModeOf;
using test::PathExists;

class BelowFolderTest : public test::TempFolderTest {
 protected:
  // Creates base/<folders...>/<name> and writes `text` into it.
  BelowStatus Create(const std::vector<std::string_view>& folders, std::string_view name, const char* text = "new") {
    FolderHandle folder;
    BelowStatus status = OpenBaseFolder(At("base"), folder);
    if (status == BelowStatus::kDone) status = EnterFolders(folder, folders);
    FileHandle file = kInvalidFile;
    if (status == BelowStatus::kDone) status = CreateFileIn(folder, name, file);
    if (status == BelowStatus::kDone) {
      EXPECT_EQ(WriteBytes(text, std::strlen(text), file), int64_t(std::strlen(text)));
      CloseFile(file);
    }
    return status;
  }
};

TEST_F(BelowFolderTest, CreatesMissingFoldersAndReplacesReadOnlyFiles) {
  ASSERT_EQ(Create({"a", "b"}, "f.txt"), BelowStatus::kDone);
  EXPECT_EQ(ReadText(At("base/a/b/f.txt")), "new");
  ASSERT_EQ(chmod(At("base/a/b/f.txt").c_str(), 0444), 0);
  ASSERT_EQ(Create({"a", "b"}, "f.txt", "again"), BelowStatus::kDone);
  EXPECT_EQ(ReadText(At("base/a/b/f.txt")), "again");
  EXPECT_NE(ModeOf(At("base/a/b/f.txt")) & S_IWUSR, 0u);
}

TEST_F(BelowFolderTest, LinksAndNonFoldersStopTheWalk) {
  ASSERT_EQ(mkdir(At("base").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(At("outside").c_str(), 0755), 0);
  WriteText(At("outside/f.txt"), "kept");
  ASSERT_EQ(symlink(At("outside").c_str(), At("base/to-outside").c_str()), 0);
  ASSERT_EQ(symlink(At("outside/f.txt").c_str(), At("base/to-file").c_str()), 0);
  ASSERT_EQ(symlink(At("nowhere").c_str(), At("base/dangling").c_str()), 0);
  WriteText(At("base/plain"), "x");
  struct Row {
    std::vector<std::string_view> folders;
    std::string_view name;
  } rows[] = {
      {{"to-outside"}, "f.txt"},        // a linked folder
      {{}, "to-file"},                  // a link in place of the file
      {{}, "dangling"},                 // a dangling link in place of the file
      {{"dangling"}, "f.txt"},          // a dangling link in place of a folder
      {{"plain"}, "f.txt"},             // a file in place of a folder
      {{"new", "to-outside"}, "x.txt"}, // fine up to a link further down (none there: created)
  };
  for (size_t i = 0; i + 1 < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Create(rows[i].folders, rows[i].name), BelowStatus::kUnsafe);
  }
  EXPECT_EQ(ReadText(At("outside/f.txt")), "kept");
  EXPECT_FALSE(PathExists(At("nowhere")));
  EXPECT_EQ(Create(rows[5].folders, rows[5].name), BelowStatus::kDone);
  EXPECT_TRUE(PathExists(At("base/new/to-outside/x.txt")));
}

TEST_F(BelowFolderTest, DeleteFileInRemovesOnlyTheNamedFile) {
  ASSERT_EQ(Create({}, "f.txt"), BelowStatus::kDone);
  FolderHandle folder;
  ASSERT_EQ(OpenBaseFolder(At("base"), folder), BelowStatus::kDone);
  EXPECT_EQ(DeleteFileIn(folder, "f.txt"), 0);
  EXPECT_FALSE(PathExists(At("base/f.txt")));
  EXPECT_NE(DeleteFileIn(folder, "f.txt"), 0);
}

}  // namespace
}  // namespace kvr
