// Tests of the path operations that touch the file system: existence, folder trees, output files,
// unique temporary names, file identity and the well-known folders.
#include "platform/fs_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/file_time.h"
#include "platform_fixture.h"
#include "support/scoped_env.h"

namespace kvr {
namespace {

using test::ModeOf;
using test::PathExists;

// Each test gets the fixture's fresh folder root_, names files in it with At(), and reads and
// writes contents with WriteText and ReadText.
class FsPathsTest : public test::TempFolderTest {};

TEST_F(FsPathsTest, FolderAndFileExistence) {
  WriteText(At("file"), "x");
  ASSERT_EQ(mkdir(At("dir").c_str(), 0755), 0);
  ASSERT_EQ(symlink(At("file").c_str(), At("to-file").c_str()), 0);
  ASSERT_EQ(symlink(At("dir").c_str(), At("to-dir").c_str()), 0);
  ASSERT_EQ(symlink(At("nowhere").c_str(), At("dangling").c_str()), 0);
  // Each row gives the expected IsFolder and FileExists answers. Links count as their target, so
  // to-dir is only a folder, yet a dangling link still counts as a file. file/x fails because a
  // plain file has no children. A null path gives false from all three calls.
  struct Row {
    const char* name;
    bool folder;
    bool file;
  };
  const Row rows[] = {
      {"file", false, true},    {"dir", true, false},     {"dir/", true, false},
      {"to-file", false, true}, {"to-dir", true, false},  {"dangling", false, true},
      {"missing", false, false}, {"file/x", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsFolder(At(row.name).c_str()), row.folder);
    EXPECT_EQ(FileExists(At(row.name).c_str()), row.file);
  }
  EXPECT_FALSE(IsFolder(nullptr));
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(CreateFolder(nullptr));
}

TEST_F(FsPathsTest, FolderTrees) {
  // CreateFolderTree makes every missing level, and calling it again on a tree that already exists
  // still succeeds.
  EXPECT_TRUE(CreateFolderTree(At("a/b/c")));
  EXPECT_TRUE(IsFolder(At("a/b/c").c_str()));
  EXPECT_TRUE(CreateFolderTree(At("a/b/c")));  // already there
  // EnsureFolder accepts a trailing separator, and the root folder, which always exists, counts as
  // success.
  EXPECT_TRUE(EnsureFolder(At("a/x/y/")));
  EXPECT_TRUE(IsFolder(At("a/x/y").c_str()));
  EXPECT_TRUE(EnsureFolder("/"));

  WriteText(At("a/plain"), "x");
  // A plain file in the middle of the path blocks the tree, and both calls refuse an empty path.
  EXPECT_FALSE(CreateFolderTree(At("a/plain/sub")));
  EXPECT_FALSE(CreateFolderTree(""));
  EXPECT_FALSE(EnsureFolder(""));
}

TEST_F(FsPathsTest, RelativeFolderTreeStartsAtSecondComponent) {
  // The working folder is saved and put back at the end, so the relative paths of this test do not
  // carry over into later tests.
  std::string previous = CurrentFolder();
  ASSERT_FALSE(previous.empty());
  ASSERT_TRUE(SetCurrentFolder(root_.c_str()));
  EXPECT_TRUE(IsSameFile(CurrentFolder().c_str(), root_.c_str()));
  EXPECT_FALSE(CreateFolderTree("top/mid/leaf"));  // "top" itself is never created
  EXPECT_FALSE(PathExists(At("top")));
  // Once the first component exists, only mid and leaf remain to be made, so the same call
  // succeeds.
  ASSERT_TRUE(CreateFolder("top"));
  EXPECT_TRUE(CreateFolderTree("top/mid/leaf"));
  EXPECT_TRUE(IsFolder(At("top/mid/leaf").c_str()));
  ASSERT_TRUE(SetCurrentFolder(previous.c_str()));
  EXPECT_FALSE(SetCurrentFolder(At("missing").c_str()));
}

TEST_F(FsPathsTest, CreateOutputFile) {
  std::string existing = At("old.txt");
  WriteText(existing, "previous contents");
  // The read-only mode checks that CreateOutputFile still opens the old file, empties it to size 0
  // and leaves it writable by its owner.
  ASSERT_EQ(chmod(existing.c_str(), 0444), 0);
  {
    ScopedFile file(CreateOutputFile(existing));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(FileSize(file.Get()), 0);
  }
  EXPECT_NE(ModeOf(existing) & S_IWUSR, 0u);

  std::string nested = At("new/sub/file.bin");
  {
    ScopedFile file(CreateOutputFile(nested));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(WriteBytes("data", 4, file.Get()), 4);
  }
  EXPECT_EQ(ReadText(nested), "data");

  std::string previous = CurrentFolder();
  ASSERT_TRUE(SetCurrentFolder(root_.c_str()));
  EXPECT_EQ(CreateOutputFile("bare.txt"), kInvalidFile);  // an empty folder part cannot be created
  EXPECT_FALSE(PathExists(At("bare.txt")));
  ASSERT_TRUE(SetCurrentFolder(previous.c_str()));
}

TEST_F(FsPathsTest, CreateOutputFileRefusesLinks) {
  // Through a link to a read-only file the call fails, and the target's bytes and its 0444 mode
  // stay as they were.
  std::string target = At("target");
  WriteText(target, "keep");
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  ASSERT_EQ(symlink(target.c_str(), At("link").c_str()), 0);
  EXPECT_EQ(CreateOutputFile(At("link")), kInvalidFile);
  EXPECT_EQ(ReadText(target), "keep");
  EXPECT_EQ(ModeOf(target), 0444u);

  ASSERT_EQ(mkdir(At("elsewhere").c_str(), 0755), 0);
  // The elsewhere folder exists, so only the refusal of the dangling link keeps elsewhere/made
  // from appearing.
  ASSERT_EQ(symlink(At("elsewhere/made").c_str(), At("dangling").c_str()), 0);
  EXPECT_EQ(CreateOutputFile(At("dangling")), kInvalidFile);
  EXPECT_FALSE(PathExists(At("elsewhere/made")));
}

TEST_F(FsPathsTest, UniqueNamesRepeatWithinASecondAndAvoidFiles) {
  const std::string base = root_ + "/";
  std::string first;
  std::string second;
  // Up to three tries are made to get both calls within one clock second. The loop stops early
  // once the second did not change.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int64_t before = CurrentUnixSeconds();
    first = MakeUniqueName(base, ".~cx");
    second = MakeUniqueName(base, ".~cx");
    if (CurrentUnixSeconds() == before) break;
  }
  EXPECT_EQ(first, second);
  ASSERT_EQ(first.compare(0, base.size(), base), 0);
  // The stem lies between base and the 4-byte suffix, so root_/4711.~cx yields 4711. It must be 1
  // to 8 decimal digits.
  std::string stem = first.substr(base.size(), first.size() - base.size() - 4);
  EXPECT_EQ(first.substr(first.size() - 4), ".~cx");
  EXPECT_FALSE(stem.empty());
  EXPECT_LE(stem.size(), 8u);
  EXPECT_EQ(stem.find_first_not_of("0123456789"), std::string::npos);

  // Every taken name costs one more draw, never a wait for the clock.
  std::set<std::string> taken;
  // Writing each name takes it, so every later call, even within the same second, must find a
  // different free name.
  for (int i = 0; i < 20; ++i) {
    std::string name = MakeUniqueName(At("ignored-name-part"), ".~cx");
    EXPECT_FALSE(PathExists(name));
    EXPECT_TRUE(taken.insert(name).second);
    WriteText(name, "");
  }
}

TEST_F(FsPathsTest, UniqueFilesAreClaimedByTheCreateItself) {
  // A link planted at the name the generator draws first is neither followed nor reused: the file
  // goes to the next free name, owner-only, and the link's target is never made.
  ASSERT_EQ(mkdir(At("elsewhere").c_str(), 0755), 0);
  const std::string base = At("made/later/");
  std::string planted;
  std::string path;
  ScopedFile file;
  // Each try plants a link at the name the generator draws first, then asks CreateUniqueFile for a
  // file. The try counts only if the clock second did not change, because a new second may change
  // the first name.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int64_t before = CurrentUnixSeconds();
    // This runs before the link is planted, because made/later does not exist at first and symlink
    // needs its folder.
    ASSERT_TRUE(EnsureFolder(base));
    planted = MakeUniqueName(base, ".tmp");
    ASSERT_EQ(symlink(At("elsewhere/target").c_str(), planted.c_str()), 0);
    file.Reset(CreateUniqueFile(base, ".tmp", path));
    if (CurrentUnixSeconds() == before) break;
    // A try that crossed a second is undone (file closed, link and any created file removed)
    // before the next one.
    file.Reset();
    unlink(planted.c_str());
    if (!path.empty()) unlink(path.c_str());
  }
  ASSERT_TRUE(file.IsOpen());
  EXPECT_NE(path, planted);
  EXPECT_EQ(path.compare(0, base.size(), base), 0);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_FALSE(PathExists(At("elsewhere/target")));
  EXPECT_EQ(WriteBytes("x", 1, file.Get()), 1);

  // The folder part is made when missing; when it cannot be, nothing is returned.
  WriteText(At("plainfile"), "");
  // plainfile is a file, so the folder part cannot be made. The call returns kInvalidFile and
  // clears path.
  EXPECT_EQ(CreateUniqueFile(At("plainfile/sub/"), ".tmp", path), kInvalidFile);
  EXPECT_TRUE(path.empty());
}

TEST_F(FsPathsTest, SameFile) {
  WriteText(At("one"), "x");
  WriteText(At("two"), "x");
  // A hard link and a path with a ./ component name the same file. A different file, a missing
  // path or a null path give false.
  ASSERT_EQ(link(At("one").c_str(), At("hard").c_str()), 0);
  EXPECT_TRUE(IsSameFile(At("one").c_str(), At("hard").c_str()));
  EXPECT_TRUE(IsSameFile(At("one").c_str(), (root_ + "/./one").c_str()));
  EXPECT_FALSE(IsSameFile(At("one").c_str(), At("two").c_str()));
  EXPECT_FALSE(IsSameFile(At("one").c_str(), At("missing").c_str()));
  EXPECT_FALSE(IsSameFile(nullptr, At("one").c_str()));
}

TEST(WellKnownFolders, TempFolder) {
  struct Row {
    const char* name;
    std::optional<std::string> tmpdir;
    std::string want;
  };
  const Row rows[] = {
      {"unset", std::nullopt, "/tmp/"},
      {"empty", "", "/tmp/"},
      {"without separator", "/var/scratch", "/var/scratch/"},
      {"with separator", "/var/scratch/", "/var/scratch/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::ScopedEnv env("TMPDIR", row.tmpdir);
    EXPECT_EQ(TempFolder(), row.want);
  }
}

TEST(WellKnownFolders, OwnExecutablePath) {
  std::string path = OwnExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  // /proc/self/exe is the kernel's link to the running program, so the path must be absolute and
  // name the same file.
  EXPECT_TRUE(IsSameFile(path.c_str(), "/proc/self/exe"));
}

TEST(TempFolder, OnlyAnAbsoluteTmpdirCounts) {
  // A relative TMPDIR, with or without ./, is ignored like an empty or unset one and gives /tmp/.
  const struct {
    std::optional<std::string> tmpdir;
    const char* want;
  } rows[] = {{"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"}, {"scratch", "/tmp/"},
              {"./scratch", "/tmp/"},    {"", "/tmp/"},            {std::nullopt, "/tmp/"}};
  for (const auto& row : rows) {
    test::ScopedEnv tmpdir("TMPDIR", row.tmpdir);
    EXPECT_EQ(TempFolder(), row.want) << row.tmpdir.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kvr
