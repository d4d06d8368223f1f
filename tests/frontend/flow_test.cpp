// Whole self-extractor runs in-process: a real payload and archive, the real engine, and the scripted
// interface standing in for the user.
#include <gtest/gtest.h>

#include "frontend/process_flow.h"
#include "frontend_fixture.h"
#include "scripted_ui.h"
#include "sfx_fixture.h"

namespace kvr {
namespace {

using test::ScriptedUi;
using test::SfxEntry;

// Each test writes a self-extractor to setup.run in the fixture's folder. It then runs the front
// end on it with the real ArchiveEngine and checks the extracted files, the exit status and the
// lines the scripted interface logged.
class FlowTest : public test::FolderTest {
 protected:
  void SetUp() override {
    test::FolderTest::SetUp();
    exe = At("setup.run");
  }
  void Build(const SfxSettings& settings, const std::vector<SfxEntry>& entries = kEntries) {
    test::WriteSfx(exe, test::DummyStub(), settings, entries);
  }
  // A fresh FrontEndState and engine are made per call, so a test that runs several times carries
  // nothing over through them. The ScriptedUi member does persist across runs. entryCount is
  // copied out because the state ends with the call.
  int Run() {
    FrontEndState state;
    state.ownPath = exe;
    ArchiveEngine engine;
    const int status = RunSelfExtractor(state, engine, ui);
    entryCount = state.entryCount;
    return status;
  }
  std::string Read(const std::string& name) { return test::ReadWholeFile(At(name)); }

  // The first entry, with true as its third field, is the folder docs. It counts as one of the 3
  // entries the summary test expects, beside the two files.
  static inline const std::vector<SfxEntry> kEntries = {
      {"docs", "", true}, {"docs\\a.txt", "alpha"}, {"b.txt", "bravo"}};
  std::string exe;
  ScriptedUi ui;
  uint32_t entryCount = 0;
};

TEST_F(FlowTest, DialogRunExtractsAndShowsTheSummary) {
  Build(test::TestSettings(At("out")));
  ui.steps = {{kStartButton}};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read("out/docs/a.txt"), "alpha");
  EXPECT_EQ(Read("out/b.txt"), "bravo");
  EXPECT_EQ(entryCount, 3u);
  EXPECT_EQ(
      ui.Lines("box"),
      (std::vector<std::string>{"box ok-info Information | setup.run: 3 file(s)/folder(s) extracted/tested. -> ok"}));
}

TEST_F(FlowTest, OutcomesWithoutSummary) {
  struct Row {
    const char* name;
    SfxSettings settings;
    std::vector<ScriptedUi::UserStep> steps;
    int wantStatus;
    std::vector<std::string> wantBoxes;
  } rows[] = {
      {"cancelled before extracting: nothing happened, which a script must see", test::TestSettings(At("c1")),
       {{kCancelButton}}, 9, {}},

      {"run-after program set, box cleared",
       [&] {
         SfxSettings s = test::TestSettings(At("c2"));
         s.runProgram = "b.txt";
         return s;
       }(),
       {{kStartButton, std::nullopt, std::make_pair(int(kRunBox), false)}},
       0,
       {}},
      {"run-after program that does not start",
       [&] {
         SfxSettings s = test::TestSettings(At("c3"));
         // Only the last path component, missing.sh, appears in the failure box, and the run exits
         // with 8.
         s.runProgram = "sub\\missing.sh";
         return s;
       }(),
       {{kStartButton}},
       8,
       {"box plain  | Could not run 'missing.sh'. -> ok"}},
  };
  for (Row& row : rows) {
    Build(row.settings);
    // ui outlives each Run, so its log is emptied and its steps replaced before every row.
    ui.log.clear();
    ui.steps.assign(row.steps.begin(), row.steps.end());
    EXPECT_EQ(Run(), row.wantStatus) << row.name;
    EXPECT_EQ(ui.Lines("box"), row.wantBoxes) << row.name;
  }
}

TEST_F(FlowTest, NoToTheInfoQuestionIsACancel) {
  SfxSettings settings = test::TestSettings(At("c4"));
  settings.infoText = "Install?";
  settings.infoStyle = 1;
  Build(settings);
  ui.messageAnswers = {MessageAnswer::No};
  // Answering No exits with the cancel status 9, and the output folder c4 is never created.
  EXPECT_EQ(Run(), 9);
  EXPECT_FALSE(std::filesystem::exists(At("c4")));
}

TEST_F(FlowTest, NotAnArchiveFailsTheCheckAtOpening) {
  Build(test::TestSettings(At("out")));
  // Cut the file right after the payload: no main header is left.
  std::string bytes = test::ReadWholeFile(exe);
  // Building the same prefix again gives its length, which is where the archive part begins in
  // exe. The file is cut there and 100 filler bytes are added. The exit status 3 matches the
  // not-an-archive code.
  std::vector<uint8_t> prefix;
  WriteStatus status;
  ASSERT_EQ(BuildSfxPrefix(test::DummyStub(), SfxPayload{test::EnglishLanguage(), test::TestSettings(At("out"))},
                           prefix, status),
            ERR_NONE);
  test::WriteFile(exe, bytes.substr(0, prefix.size()) + std::string(100, 'x'));
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(ui.Lines("box"),
            (std::vector<std::string>{"box plain  | This file does not seem to be a valid archive. -> ok"}));
  EXPECT_TRUE(ui.Lines("command").empty());  // the dialog closed before the user did anything
}

TEST_F(FlowTest, CancelDuringARunIsReportedAndExitsWith9) {
  // The first entry is 4 << 20 = 4194304 bytes, which keeps extraction going long enough for the
  // cancel injected at pump 1 to arrive mid-run. So later.txt is never written.
  Build(test::TestSettings(At("out")), {{"big.bin", std::string(4 << 20, 'z')}, {"later.txt", "never"}});
  ui.steps = {{kStartButton}};
  ui.commandAtPump = {{1, kCancelButton}};
  EXPECT_EQ(Run(), 9);
  EXPECT_EQ(ui.Lines("box"), (std::vector<std::string>{"box plain  | Canceled by user. -> ok"}));
  EXPECT_FALSE(std::filesystem::exists(At("out/later.txt")));
}

TEST_F(FlowTest, ReplaceQuestionNoAndYesToAll) {
  Build(test::TestSettings(At("out")), {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
  std::filesystem::create_directories(At("out"));
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) test::WriteFile(At(std::string("out/") + name), "old");
  ui.steps = {{kStartButton}};
  // Answers are used in order. No keeps a.txt old, and the yes-to-all given for b.txt also covers
  // c.txt, so only two replace questions are logged for three existing files.
  ui.replaceAnswers = {kReplaceAnswerNo, kReplaceAnswerAll};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read("out/a.txt"), "old");
  EXPECT_EQ(Read("out/b.txt"), "new b");
  EXPECT_EQ(Read("out/c.txt"), "new c");
  EXPECT_EQ(ui.Lines("replace").size(), 2u);
}

TEST_F(FlowTest, SilentRunShowsNothing) {
  SfxSettings settings = test::TestSettings(At("out"));
  settings.silent = 1;
  settings.infoText = "never shown";
  Build(settings);
  std::filesystem::create_directories(At("out"));
  test::WriteFile(At("out/b.txt"), "old");  // silent mode 0 replaces without asking
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Read("out/b.txt"), "bravo");
  // An empty log means the silent run made no interface call at all, not even for infoText.
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(FlowTest, SilentFailureOnlySetsTheExitStatus) {
  SfxSettings settings = test::TestSettings(At("out"));
  settings.silent = 1;
  settings.mode = 1;  // no overwrite preset: the replace question comes, and is cancelled
  Build(settings);
  std::filesystem::create_directories(At("out"));
  test::WriteFile(At("out/b.txt"), "old");
  EXPECT_EQ(Run(), 9);
  EXPECT_EQ(ui.Lines("replace").size(), 1u);
  EXPECT_TRUE(ui.Lines("box").empty());
}

TEST_F(FlowTest, StartupFailuresExitWithTheirStatus) {
  std::string language = test::EnglishLanguage();
  const size_t at = language.find("34=");
  language.replace(at, 3, "34=%s ");  // five inserts: the language is refused
  test::WriteSfx(exe, test::DummyStub(), test::TestSettings(At("out")), kEntries, language);
  // The refused language gives 254 and a 60000-byte file of filler gives 255. Each failure shows
  // one plain Error box, hence the count of 2 below.
  EXPECT_EQ(Run(), 254);
  test::WriteFile(exe, std::string(60000, 'x'));
  EXPECT_EQ(Run(), 255);
  EXPECT_EQ(ui.Lines("box plain Error |").size(), 2u);
}

}  // namespace
}  // namespace kvr
