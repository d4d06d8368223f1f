// Extraction over existing files and into shared folders: an entry that fails for any reason leaves
// the file it would replace (and its hard links) untouched, a replaced file starts with fresh
// permissions, an output path that cannot be used fails only its own entry, and a target folder
// that others may write to is refused.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "engine_fixture.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(EngineTest, FailedEntriesLeaveTheOldFileAsItWas) {
  const std::string big(100000, 'b');
  struct Case {
    const char* what;
    RawFile entry;
    bool continueOnErrors;
    bool cancel;
    ErrorCode want;
  } cases[] = {
      {"checksum error", {.name = "f", .data = "new", .badCrc = true}, false, false, ERR_CRC},
      {"checksum error, continuing", {.name = "f", .data = "new", .badCrc = true}, true, false, ERR_NONE},
      {"cancelled", {.name = "f", .data = big}, false, true, ERR_CANCELLED},
      {"disk full", {.name = "f", .data = big}, false, false, ERR_WRITE},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(Out(""));
    WriteWholeFile(Out("f"), "old contents");
    ASSERT_EQ(::link(Out("f").c_str(), Out("hard").c_str()), 0);
    RawArchive raw;
    raw.Main();
    raw.FileWithData(c.entry);
    const std::string archive = Archive(raw);
    recorder = Recorder{};
    options = ExtractOptions{};
    options.keepPaths = 1;
    options.overwriteWithoutPrompt = 1;
    SetText(options.targetFolder, dir / "out");
    options.continueOnErrors = c.continueOnErrors;
    if (c.cancel) recorder.progressAnswer = 0;
    // A file size limit makes the write come up short, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 50000;
    if (c.want == ERR_WRITE) {
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    const ErrorCode result = Extract(archive);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(ReadWholeFile(Out("f")), "old contents");
    EXPECT_EQ(ReadWholeFile(Out("hard")), "old contents");
    EXPECT_EQ(NamesIn(Out("")), (std::set<std::string>{"f", "hard"}));  // no temporary file left
    fs::remove_all(dir / "out");
  }
}

TEST_F(EngineTest, ReplacedFileIsNewAndKeepsNothingOfTheOld) {
  fs::create_directories(Out(""));
  WriteWholeFile(Out("f"), "old contents");
  ASSERT_EQ(::chmod(Out("f").c_str(), 06777), 0);
  ASSERT_EQ(::link(Out("f").c_str(), Out("hard").c_str()), 0);
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "f", .data = "new"});
  options.overwriteWithoutPrompt = 1;
  const mode_t mask = ::umask(022);
  const ErrorCode result = Extract(Archive(raw));
  ::umask(mask);
  ASSERT_EQ(result, ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("f")), "new");
  EXPECT_EQ(ReadWholeFile(Out("hard")), "old contents");
  struct stat st;
  ASSERT_EQ(::stat(Out("f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(NamesIn(Out("")), (std::set<std::string>{"f", "hard"}));
}

// Each unusable output path fails its own entry with its code; with continueOnErrors the run goes
// on to the good entry, without it the run stops there.
TEST_F(EngineTest, UnusableOutputPathsFailTheirOwnEntry) {
  struct Case {
    const char* what;
    std::string name;
    std::function<void()> setUp;
    ErrorCode want;
  } cases[] = {
      {"FIFO", "f", [&] { ASSERT_EQ(::mkfifo(Out("f").c_str(), 0644), 0); }, ERR_FILE_ACCESS},
      {"folder in place of the file", "f", [&] { fs::create_directories(Out("f")); }, ERR_FILE_ACCESS},
      {"file in place of a folder", "d\\f", [&] { WriteWholeFile(Out("d"), "x"); }, ERR_FILE_ACCESS},
      {"component too long", std::string(260, 'n') + "\\f", nullptr, ERR_FILE_ACCESS},
      {"control character", "a\x1b[2Jb", nullptr, ERR_BAD_DATA},
      {"delete character", "a\x7f", nullptr, ERR_BAD_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool goOn : {false, true}) {
      fs::create_directories(Out(""));
      if (c.setUp) c.setUp();
      RawArchive raw;
      raw.Main();
      raw.FileWithData({.name = c.name, .data = "bad"});
      raw.FileWithData({.name = "good", .data = "fine"});
      recorder = Recorder{};
      options.overwriteWithoutPrompt = 1;
      options.continueOnErrors = goOn;
      EXPECT_EQ(Extract(Archive(raw)), goOn ? ERR_NONE : c.want);
      ASSERT_EQ(recorder.done.size(), goOn ? 2u : 1u);
      EXPECT_EQ(recorder.done[0].result, c.want);
      EXPECT_EQ(fs::exists(Out("good")), goOn);
      fs::remove_all(dir / "out");
    }
  }
}

TEST_F(EngineTest, TargetThatOthersMayWriteIsRefused) {
  fs::create_directories(dir / "shared");
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  fs::create_directories(dir / "shared/app");
  ASSERT_EQ(::chmod((dir / "shared/app").c_str(), 0777), 0);
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "a", .data = "1"});
  raw.FileWithData({.name = "b", .data = "2"});
  const std::string archive = Archive(raw);
  options.continueOnErrors = 1;  // the target's refusal ends the run all the same
  SetText(options.targetFolder, dir / "shared/app");
  EXPECT_EQ(Extract(archive), ERR_FILE_ACCESS);
  ASSERT_EQ(recorder.done.size(), 1u);
  EXPECT_TRUE(fs::is_empty(dir / "shared/app"));
  // A new target there is made private, and then used.
  recorder = Recorder{};
  SetText(options.targetFolder, dir / "shared/new");
  EXPECT_EQ(Extract(archive), ERR_NONE);
  EXPECT_EQ(fs::status(dir / "shared/new").permissions(), fs::perms::owner_all);
  EXPECT_EQ(ReadWholeFile(dir / "shared/new/b"), "2");
}

}  // namespace
}  // namespace kvr::test
