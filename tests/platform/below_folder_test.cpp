// Tests of folder walks: missing folders are made, every component below the target that is a link
// or not a folder stops the walk, and a target inside a world-writable folder must be the user's own.
#include "platform/below_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/replacement_file.h"
#include "platform_fixture.h"

namespace kvr {
namespace {

using test::ModeOf;
using test::PathExists;

// The unprivileged user that plays another local user in the root-only tests.
constexpr const char* kOtherUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

class BelowFolderTest : public test::TempFolderTest {
 protected:
  // Creates base/<folders...>/<name> holding `text`.
  BelowStatus Create(const std::vector<std::string_view>& folders, std::string_view name, const char* text = "new") {
    FolderHandle target;
    if (OpenTargetFolder(At("base"), target) != BelowStatus::kDone) return BelowStatus::kNoTarget;
    FolderHandle below;
    BelowStatus status = EnterFolders(target, folders, below);
    ReplacementFile file;
    if (status == BelowStatus::kDone) status = file.Create(folders.empty() ? target : below, name);
    if (status == BelowStatus::kDone) {
      EXPECT_EQ(WriteBytes(text, std::strlen(text), file.Handle()), int64_t(std::strlen(text)));
      EXPECT_EQ(file.Commit(true), 0);
    }
    return status;
  }
  // Runs `command` as another user; false when that is not possible here.
  bool AsOtherUser(const std::string& command) const {
    return std::system((kOtherUser + std::string("sh -c '") + command + "'").c_str()) == 0;
  }
};

TEST_F(BelowFolderTest, CreatesMissingFoldersAndTheFile) {
  ASSERT_EQ(Create({"a", "b"}, "f.txt"), BelowStatus::kDone);
  EXPECT_EQ(ReadText(At("base/a/b/f.txt")), "new");
  ASSERT_EQ(Create({"a", "b"}, "f.txt", "again"), BelowStatus::kDone);
  EXPECT_EQ(ReadText(At("base/a/b/f.txt")), "again");
}

TEST_F(BelowFolderTest, LinksAndNonFoldersStopTheWalk) {
  ASSERT_EQ(mkdir(At("base").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(At("outside").c_str(), 0755), 0);
  WriteText(At("outside/f.txt"), "kept");
  ASSERT_EQ(symlink(At("outside").c_str(), At("base/to-outside").c_str()), 0);
  ASSERT_EQ(symlink(At("outside/f.txt").c_str(), At("base/to-file").c_str()), 0);
  ASSERT_EQ(symlink(At("nowhere").c_str(), At("base/dangling").c_str()), 0);
  WriteText(At("base/plain"), "x");
  ASSERT_EQ(mkdir(At("base/folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(At("base/fifo").c_str(), 0644), 0);
  const std::string tooLong(300, 'n');
  struct Row {
    std::vector<std::string_view> folders;
    std::string_view name;
    BelowStatus want;
  } rows[] = {
      {{"to-outside"}, "f.txt", BelowStatus::kUnsafe},  // a linked folder
      {{}, "to-file", BelowStatus::kUnsafe},            // a link in place of the file
      {{}, "dangling", BelowStatus::kUnsafe},           // a dangling link in place of the file
      {{"dangling"}, "f.txt", BelowStatus::kUnsafe},    // a dangling link in place of a folder
      {{"plain"}, "f.txt", BelowStatus::kFailed},       // a file in place of a folder
      {{}, "folder", BelowStatus::kFailed},             // a folder in place of the file
      {{}, "fifo", BelowStatus::kFailed},               // a FIFO: never opened, never replaced
      {{"fifo"}, "f.txt", BelowStatus::kFailed},        // a FIFO in place of a folder
      {{}, tooLong, BelowStatus::kFailed},              // a name the folder cannot hold
      {{tooLong}, "f.txt", BelowStatus::kFailed},
      {{"new", "to-outside"}, "x.txt", BelowStatus::kDone},  // no link there: created
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " in " + (row.folders.empty() ? "" : std::string(row.folders[0])));
    EXPECT_EQ(Create(row.folders, row.name), row.want);
  }
  EXPECT_EQ(ReadText(At("outside/f.txt")), "kept");
  EXPECT_FALSE(PathExists(At("nowhere")));
  struct stat fifo {};
  EXPECT_TRUE(lstat(At("base/fifo").c_str(), &fifo) == 0 && S_ISFIFO(fifo.st_mode));
  EXPECT_TRUE(PathExists(At("base/new/to-outside/x.txt")));
}

TEST_F(BelowFolderTest, TargetPathFollowsOnlyTheUsersOwnLinks) {
  ASSERT_EQ(mkdir(At("real").c_str(), 0755), 0);
  ASSERT_EQ(symlink(At("real").c_str(), At("mine").c_str()), 0);
  FolderHandle folder;
  ASSERT_EQ(OpenTargetFolder(At("mine/sub"), folder), BelowStatus::kDone);
  EXPECT_TRUE(PathExists(At("real/sub")));
  ASSERT_EQ(OpenTargetFolder(At("real/../mine/./sub/"), folder), BelowStatus::kDone);
  ASSERT_EQ(symlink("loop", At("loop").c_str()), 0);
  EXPECT_EQ(OpenTargetFolder(At("loop/x"), folder), BelowStatus::kNoTarget);
  WriteText(At("file"), "x");
  EXPECT_EQ(OpenTargetFolder(At("file/x"), folder), BelowStatus::kNoTarget);
}

TEST_F(BelowFolderTest, FoldersInAWorldWritableFolderArePrivate) {
  const test::ScopedUmask mask(022);
  ASSERT_EQ(mkdir(At("shared").c_str(), 0777), 0);
  ASSERT_EQ(chmod(At("shared").c_str(), 01777), 0);
  FolderHandle folder;
  ASSERT_EQ(OpenTargetFolder(At("shared/app/sub"), folder), BelowStatus::kDone);
  EXPECT_EQ(ModeOf(At("shared/app")), 0700u);      // created there: private
  EXPECT_NE(ModeOf(At("shared/app/sub")), 0700u);  // below a private folder: as the umask says
  ASSERT_EQ(OpenTargetFolder(At("shared/app"), folder), BelowStatus::kDone);  // the user's own again
  ASSERT_EQ(mkdir(At("shared/open").c_str(), 0700), 0);
  ASSERT_EQ(chmod(At("shared/open").c_str(), 0777), 0);
  EXPECT_EQ(OpenTargetFolder(At("shared/open"), folder), BelowStatus::kUntrusted);
  // Entries below a target that is itself world-writable meet the same rule.
  ASSERT_EQ(OpenTargetFolder(At("shared"), folder), BelowStatus::kDone);
  FolderHandle below;
  EXPECT_EQ(EnterFolders(folder, {"open"}, below), BelowStatus::kUntrusted);
  EXPECT_EQ(EnterFolders(folder, {"app", "sub"}, below), BelowStatus::kDone);
}

TEST_F(BelowFolderTest, AnotherUsersFolderOrLinkInASharedFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(At("shared").c_str(), 0777), 0);
  ASSERT_EQ(chmod(At("shared").c_str(), 01777), 0);
  ASSERT_EQ(mkdir(At("elsewhere").c_str(), 0777), 0);
  ASSERT_EQ(chmod(At("elsewhere").c_str(), 0777), 0);
  if (!AsOtherUser("mkdir -m 777 " + At("shared/app") + " && ln -s " + At("elsewhere") + " " + At("shared/vendor")))
    GTEST_SKIP() << "setpriv cannot run commands as user 65534 here";
  FolderHandle folder;
  EXPECT_EQ(OpenTargetFolder(At("shared/app"), folder), BelowStatus::kUntrusted);
  EXPECT_EQ(OpenTargetFolder(At("shared/vendor/app"), folder), BelowStatus::kUntrusted);
  EXPECT_FALSE(PathExists(At("elsewhere/app")));
  // A folder of another user that nobody else may write to is refused as well.
  ASSERT_TRUE(AsOtherUser("mkdir -m 755 " + At("shared/theirs")));
  EXPECT_EQ(OpenTargetFolder(At("shared/theirs"), folder), BelowStatus::kUntrusted);
}

}  // namespace
}  // namespace kvr
