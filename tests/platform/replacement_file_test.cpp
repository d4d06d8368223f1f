// Tests of replacing a file through a temporary one: the old file and its hard links survive every
// failure and every stop signal, the new file starts with fresh permissions, and no temporary file
// is left behind.
#include "platform/replacement_file.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "platform/interrupt_catcher.h"
#include "platform_fixture.h"

namespace kvr {
namespace {

using test::ModeOf;

class ReplacementFileTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(mkdir(At("out").c_str(), 0755), 0);
    ASSERT_EQ(OpenTargetFolder(At("out"), folder_), BelowStatus::kDone);
  }
  // Starts the replacement of out/<name> and writes `text` into it.
  void Start(ReplacementFile& file, const char* name, const char* text) {
    ASSERT_EQ(file.Create(folder_, name), BelowStatus::kDone);
    ASSERT_EQ(WriteBytes(text, std::strlen(text), file.Handle()), int64_t(std::strlen(text)));
  }
  // The names in out/.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    DIR* dir = opendir(At("out").c_str());
    while (const dirent* entry = dir != nullptr ? readdir(dir) : nullptr)
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.insert(entry->d_name);
    if (dir != nullptr) closedir(dir);
    return names;
  }

  FolderHandle folder_;
};

TEST_F(ReplacementFileTest, CommitReplacesTheNameButNotTheOldFile) {
  const test::ScopedUmask mask(022);
  WriteText(At("out/f"), "old");
  ASSERT_EQ(chmod(At("out/f").c_str(), 04750), 0);
  ASSERT_EQ(link(At("out/f").c_str(), At("out/hard").c_str()), 0);
  ReplacementFile file;
  Start(file, "f", "new");
  EXPECT_EQ(ReadText(At("out/f")), "old");  // nothing visible before the commit
  ASSERT_EQ(file.Commit(true), 0);
  EXPECT_EQ(ReadText(At("out/f")), "new");
  EXPECT_EQ(ReadText(At("out/hard")), "old");
  EXPECT_EQ(ModeOf(At("out/f")), 0644u);  // from the umask, without the old set-id bit
  EXPECT_EQ(Names(), (std::set<std::string>{"f", "hard"}));
}

TEST_F(ReplacementFileTest, DiscardAndNoReplaceCommitKeepTheOldFile) {
  WriteText(At("out/f"), "old");
  {
    ReplacementFile file;
    Start(file, "f", "broken");
    file.Discard();
  }
  {
    ReplacementFile file;
    Start(file, "f", "broken");
  }  // dropped without a commit
  {
    ReplacementFile file;
    Start(file, "f", "broken");
    EXPECT_EQ(file.Commit(false), EEXIST);
  }
  {
    ReplacementFile file;
    Start(file, "g", "kept");
    EXPECT_EQ(file.Commit(false), 0);
  }
  EXPECT_EQ(ReadText(At("out/f")), "old");
  EXPECT_EQ(ReadText(At("out/g")), "kept");
  EXPECT_EQ(Names(), (std::set<std::string>{"f", "g"}));
}

// A stop signal that ends the process removes the temporary file, with or without a catcher.
TEST_F(ReplacementFileTest, StopSignalsRemoveTheTemporaryFile) {
  WriteText(At("out/f"), "old");
  struct Row {
    int signal;
    bool catcher;
  } rows[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGINT, true}, {SIGTERM, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.signal);
    EXPECT_EXIT(
        {
          ReplacementFile file;
          Start(file, "f", "partial");
          if (row.catcher) {
            InterruptCatcher catcher(RepeatedInterrupt::EndsProcess);
            raise(row.signal);  // the first request is only noted...
            raise(row.signal);  // ...the second ends the process
          }
          raise(row.signal);
          _exit(0);
        },
        testing::KilledBySignal(row.signal), "");
    EXPECT_EQ(ReadText(At("out/f")), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"f"});
  }
}

}  // namespace
}  // namespace kvr
