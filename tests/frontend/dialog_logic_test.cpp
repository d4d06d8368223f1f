// The main dialog's logic and the engine callbacks, driven through the scripted interface with an
// engine stand-in, so every step of the message order is visible in one log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fake_engine.h"
#include "frontend/engine_callbacks.h"
#include "frontend/extraction_runs.h"
#include "frontend/main_dialog.h"
#include "platform/fs_paths.h"
#include "frontend_fixture.h"
#include "scripted_ui.h"
#include "sfx_fixture.h"

namespace kvr {
namespace {

using test::FakeEngine;
using test::ScriptedUi;
using Log = std::vector<std::string>;

class DialogLogicTest : public ::testing::Test {
 protected:
  // The owning path gives the window title its name. The default folder fills field 1002, and
  // checkAtStart makes the dialog run a signature check as soon as it opens.
  DialogLogicTest() {
    EXPECT_TRUE(state.strings.LoadLanguageText(test::EnglishLanguage()));
    state.ownPath = "/dist/setup.run";
    state.settings.defaultFolder = "/target/";
    state.checkAtStart = true;
  }
  // RunMainDialog drives the whole dialog through fe. The logs in these tests show that once
  // ui.steps is used up, the scripted interface sends command 2, which is Cancel.
  void Run() { RunMainDialog(fe); }
  // The log from the first line equal to `from` on.
  Log From(const std::string& from) const {
    // IndexOf gives a negative value when the line is absent, and that case returns an empty log.
    const int at = ui.IndexOf(from);
    return at < 0 ? Log{} : Log(ui.log.begin() + at, ui.log.end());
  }

  // Members are built in the order they are declared. engine takes ui.log and fe takes all three,
  // so ui has to come before engine and fe has to come last. The engine's lines then land in the
  // same log as the dialog's.
  FrontEndState state;
  ScriptedUi ui;
  FakeEngine engine{ui.log};
  FrontEnd fe{state, engine, ui, {}};
};

TEST_F(DialogLogicTest, OpeningShowsTextsThenInfoBoxThenChecksSignature) {
  state.settings.infoText = "Read me";
  state.infoAtStart = true;
  Run();
  // Labels and the title are set first, the progress control 1050 is hidden, and both options are
  // hidden because the payload enables neither. Posted message 32768 brings up the info box and
  // 32769 runs the signature check, which opens, walks and closes the engine before the user
  // cancels.
  const Log want = {
      "dialog open",
      "text 1 &Extract",
      "text 2 Cancel",
      "text 1010 I&nfo about",
      "text 9 &Help",
      "text 1006 &Folder:",
      "text 1005 ...",
      "text 1003 &Overwrite Files Without Prompting.",
      "text 1004 When Done Extracting &Run: '%s'.",
      "text 1001 Click on 'Extract' to extract all files from this\r\narchive to the specified folder.",
      "title Kavrel Self Extractor - setup.run",
      "show 1050 0",
      "text 1002 /target/",
      "show 1004 0",
      "show 1003 0",
      "post 32768",
      "box ok-info Information | Read me -> ok",
      "post 32769",
      "engine open",
      "engine info /",
      "engine close",
      "command 2",
      "end",
      "dialog closed",
  };
  EXPECT_EQ(ui.log, want);
  // Closing with Cancel marks the run as cancelled but leaves the result at ERR_NONE.
  EXPECT_TRUE(state.cancelled);
  EXPECT_EQ(state.result, ERR_NONE);
  EXPECT_EQ(state.mainWindow, nullptr);
}

TEST_F(DialogLogicTest, OptionsShownWhenThePayloadEnablesThem) {
  state.settings.runProgram = "sub/setup.sh";
  state.settings.overwriteOption = 1;
  state.checkAtStart = false;
  Run();
  // Only the program's file name replaces %s, so "sub/setup.sh" is shown as 'setup.sh'.
  EXPECT_TRUE(ui.Logged("text 1004 When Done Extracting &Run: 'setup.sh'."));
  EXPECT_TRUE(ui.Logged("check 1004 1"));
  EXPECT_TRUE(ui.Logged("check 1003 1"));
  // The prefix "show 100" matches neither "show 1003" nor "show 1004", so neither option is
  // hidden.
  EXPECT_TRUE(ui.Lines("show 100").empty());
  EXPECT_TRUE(ui.Lines("engine").empty());  // no check at start for a large executable
}

// Style 7 falls back to the same ok-info box as style 0.
TEST_F(DialogLogicTest, InfoBoxStylesAndAnswers) {
  struct Row {
    uint32_t style;
    MessageAnswer answer;
    const char* wantBox;
    bool wantCheck;
  } rows[] = {
      {0, MessageAnswer::Ok, "box ok-info T | Info -> ok", true},
      {1, MessageAnswer::Yes, "box yes-no T | Info -> yes", true},
      {1, MessageAnswer::No, "box yes-no T | Info -> no", false},
      {2, MessageAnswer::Cancel, "box ok-cancel T | Info -> cancel", false},
      {7, MessageAnswer::Ok, "box ok-info T | Info -> ok", true},
  };
  // The fixture's state lives across rows, so the log and the cancelled flag are reset each time.
  for (const Row& row : rows) {
    ui.log.clear();
    ui.messageAnswers = {row.answer};
    state.settings.infoStyle = row.style;
    state.settings.infoText = "Info";
    state.settings.title = "T";
    state.infoAtStart = true;
    state.cancelled = false;
    Run();
    EXPECT_TRUE(ui.Logged(row.wantBox)) << row.style;
    EXPECT_TRUE(ui.Logged("title T")) << row.style;  // the payload's title names the window
    // The signature check runs only after Ok or Yes. No and Cancel count as refusals.
    EXPECT_EQ(ui.Logged("engine open"), row.wantCheck) << row.style;
    // A refused info box closes the dialog by itself, without the user's command.
    EXPECT_EQ(ui.Logged("post 2"), !row.wantCheck) << row.style;
    EXPECT_EQ(ui.Logged("command 2"), row.wantCheck) << row.style;
    EXPECT_TRUE(state.cancelled);
    EXPECT_EQ(state.result, ERR_NONE);
  }
}

// Opening the engine fails, so the dialog posts its own close (post 2) and keeps the engine's
// error as the result.
TEST_F(DialogLogicTest, FailedCheckAtOpeningClosesWithTheError) {
  engine.onOpen = [](FakeEngine& e) { e.Fail(ERR_NOT_ARCHIVE); };
  Run();
  EXPECT_EQ(From("post 32769"), (Log{"post 32769", "engine open", "engine close", "post 2", "end", "dialog closed"}));
  EXPECT_EQ(state.result, ERR_NOT_ARCHIVE);
}

TEST_F(DialogLogicTest, WalkErrorAtOpeningIsKeptUntilAStartReplacesIt) {
  engine.onInfo = [](FakeEngine& e, ArchiveInfo&) { e.Fail(ERR_SIGNATURE_BROKEN); };
  Run();  // the user cancels
  // Cancelling does not clear the error that the opening walk reported.
  EXPECT_EQ(state.result, ERR_SIGNATURE_BROKEN);
  EXPECT_TRUE(ui.Logged("command 2"));

  ui.log.clear();
  engine.onInfo = nullptr;
  // In the second run nothing fails and Start is pressed, so the extraction's own result of
  // ERR_NONE replaces the result that was kept.
  ui.steps = {{kStartButton}};
  Run();
  EXPECT_EQ(state.result, ERR_NONE);
}

TEST_F(DialogLogicTest, StartDisablesButtonsAndExtractsIntoTheField) {
  state.checkAtStart = false;
  state.settings.overwriteOption = 1;
  // Each step names a button and can first put text into a field or set a checkbox. Here "/typed/"
  // goes into the folder field before Start is pressed.
  ui.steps = {{kStartButton, std::make_pair(int(kFolderField), std::string("/typed/"))}};
  engine.onExtract = [](FakeEngine& e) {
    EXPECT_EQ(e.EntryStart("\\dir\\"), 1);
    EXPECT_EQ(e.EntryStart("\\dir\\data.bin"), 1);
    EXPECT_EQ(e.Progress(50), 1);
  };
  Run();
  // Start runs its own check first. It then disables the buttons and the overwrite box and shows
  // the progress control before extracting into the typed folder without its trailing slash. The
  // progress line names only the last part of the entry's path.
  const Log want = {"command 1",
                    "engine open",
                    "engine close",  // the signature check
                    "enable 1 0",
                    "enable 9 0",
                    "enable 1010 0",
                    "enable 1003 0",
                    "show 1050 1",
                    "engine open",
                    "engine extract *.* /typed",
                    "progress data.bin (50 %)",
                    "engine close",
                    "end",
                    "dialog closed"};
  Log got = From("command 1");
  // Walk lines are removed so the comparison keeps only the order of the steps that matter.
  got.erase(std::remove_if(got.begin(), got.end(), [](const std::string& l) { return l == "engine info /"; }),
            got.end());
  EXPECT_EQ(got, want);
  // The folder that was used is stored back with its trailing slash.
  EXPECT_EQ(state.settings.defaultFolder, "/typed/");
  EXPECT_TRUE(state.overwriteAll);  // the box stayed checked
  EXPECT_EQ(state.entryCount, 2u);
  EXPECT_EQ(engine.lastOptions.keepPaths, 1u);
  // The signature has already been checked once, so the extraction asks the engine to ignore a
  // broken signature.
  EXPECT_EQ(engine.lastOptions.ignoreBrokenSignature, 1u);
  // The engine's own no-prompt option stays off even though the overwrite box is checked.
  EXPECT_EQ(engine.lastOptions.overwriteWithoutPrompt, 0u);
}

TEST_F(DialogLogicTest, EmptyFolderFieldExtractsBesideTheExecutable) {
  // An empty field falls back to the folder that holds /dist/setup.run.
  ui.steps = {{kStartButton, std::make_pair(int(kFolderField), std::string())}};
  Run();
  EXPECT_TRUE(ui.Logged("engine extract *.* /dist"));
  EXPECT_EQ(state.settings.defaultFolder, "/dist/");
}

TEST_F(DialogLogicTest, ClearedOverwriteBoxAsksAgain) {
  state.settings.overwriteOption = 1;
  state.overwriteAll = true;  // preset by the run state
  // The third element clears the overwrite box, which undoes the preset overwriteAll.
  ui.steps = {{kStartButton, std::nullopt, std::make_pair(int(kOverwriteBox), false)}};
  Run();
  EXPECT_FALSE(state.overwriteAll);
}

TEST_F(DialogLogicTest, CancelDuringARunStopsTheEngine) {
  state.checkAtStart = false;
  ui.steps = {{kStartButton}};
  // The entry {1, kCancelButton} hands Cancel to the dialog at the moment given by 1. According to
  // the comment at the second call below, that moment is while Progress(10) pumps.
  ui.commandAtPump = {{1, kCancelButton}};
  std::vector<int> answers;
  engine.onExtract = [&](FakeEngine& e) {
    answers.push_back(e.EntryStart("\\big.bin"));
    answers.push_back(e.Progress(10));  // Cancel arrives while this one pumps
    answers.push_back(e.Progress(20));
  };
  Run();
  // The call that was pumping when Cancel came in still answers 1, and only the call after it
  // answers 0 to stop the engine.
  EXPECT_EQ(answers, (std::vector<int>{1, 1, 0}));
  EXPECT_TRUE(state.cancelled);
  EXPECT_EQ(state.result, ERR_CANCELLED);
  EXPECT_TRUE(ui.Lines("progress").size() == 1);
}

TEST_F(DialogLogicTest, HelpAboutAndBrowse) {
  state.checkAtStart = false;
  state.settings.aboutText = "Made here";
  ui.browseAnswers = {std::string("/chosen")};
  ui.steps = {{kHelpButton},
              {kAboutButton},
              {kBrowseButton, std::make_pair(int(kFolderField), std::string("/typed"))},
              {kCancelButton}};
  Run();
  EXPECT_TRUE(ui.Logged(
      "box ok-info Help | Click on 'Extract' to extract all files from this archive. All files will be extracted to "
      "'Folder'.\r\nThis folder will be created if it does not exist. -> ok"));
  // The about box adds string 47 after the payload's text, separated by a blank line.
  const std::string about = "box ok-info Information | Made here\n\n" + state.strings[47] + " -> ok";
  EXPECT_TRUE(ui.Logged(about));
  // The browser opens on the payload's folder, not on what was typed.
  EXPECT_TRUE(ui.Logged("browse Choose folder [/target] -> /chosen"));
  // The folder picked in the browser goes straight into field 1002.
  EXPECT_EQ(ui.log.at(size_t(ui.IndexOf("browse Choose folder [/target] -> /chosen")) + 1), "text 1002 /chosen");
  // The run ends with Cancel, so neither the typed folder nor the browsed one is saved.
  EXPECT_EQ(state.settings.defaultFolder, "/target/");
}

TEST_F(DialogLogicTest, RunAfterOnlyWhenChecked) {
  state.checkAtStart = false;
  state.settings.runProgram = "no-such-program-for-kvr-tests";
  ui.steps = {{kStartButton}};
  Run();
  // Checkbox 1004 is disabled when Start runs, and the program cannot be found in the target, so
  // the result becomes ERR_RUN_FAILED.
  EXPECT_TRUE(ui.Logged("enable 1004 0"));
  EXPECT_EQ(state.result, ERR_RUN_FAILED);

  state.result = ERR_NONE;
  ui.log.clear();
  // With the run box cleared, nothing is started and the result stays ERR_NONE.
  ui.steps = {{kStartButton, std::nullopt, std::make_pair(int(kRunBox), false)}};
  Run();
  EXPECT_FALSE(ui.Logged("enable 1004 0"));
  EXPECT_EQ(state.result, ERR_NONE);
}

// A program of the same name in the current folder or on $PATH never stands in for a run-after
// program that the target folder does not hold.
TEST_F(DialogLogicTest, RunAfterNeverStartsAProgramFromElsewhere) {
  // mkdtemp replaces the X's to make a new folder, so parallel runs do not share a marker.
  char pattern[] = "/tmp/kvr-runafter-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string marker = root + "/started";
  test::WriteFile(root + "/planted.sh", "#!/bin/sh\ntouch " + marker + "\n");
  ASSERT_EQ(chmod((root + "/planted.sh").c_str(), 0755), 0);
  const std::string saved = CurrentFolder();
  // The current folder and the front of PATH both hold planted.sh, but root/target does not. A
  // lookup through either one would start the script.
  ASSERT_TRUE(SetCurrentFolder(root.c_str()));
  test::ScopedEnv path("PATH", root + ":/usr/bin:/bin");
  state.checkAtStart = false;
  state.settings.defaultFolder = root + "/target";
  state.settings.runProgram = "planted.sh";
  ui.steps = {{kStartButton}};
  Run();
  EXPECT_EQ(state.result, ERR_RUN_FAILED);
  usleep(200 * 1000);  // a started program would have left its marker by now
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The saved folder is put back before the temporary tree is removed.
  EXPECT_TRUE(SetCurrentFolder(saved.c_str()));
  std::filesystem::remove_all(root);
}

// Each entry reports its own percentage; the progress also carries the whole run's share, from the
// bytes written against the run's announced total.
TEST_F(DialogLogicTest, ProgressCountsTheWholeRun) {
  std::vector<int32_t> overall;
  engine.onExtract = [&](FakeEngine& e) {
    // The run announces a total of 4 bytes. Each one-byte step then adds a quarter, which gives
    // 25, 50 and 75.
    e.Callbacks().OnRunStart(4, 1);
    for (int step = 0; step < 3; ++step) {
      e.Progress(100);  // one byte each
      overall.push_back(fe.progress.Overall());
    }
  };
  state.checkAtStart = false;
  ui.steps = {{kStartButton}};
  Run();
  EXPECT_EQ(overall, (std::vector<int32_t>{25, 50, 75}));
}

TEST_F(DialogLogicTest, ValidSignatureShownOnce) {
  // With UTC fixed, epoch plus 3600 seconds prints as 1970-01-01 at 01:00:00 whatever the
  // machine's zone.
  test::ScopedEnv tz("TZ", "UTC0");
  tzset();
  engine.onInfo = [](FakeEngine&, ArchiveInfo& info) {
    info.signature.valid = 1;
    // The %s in the signer's name must come out as text and never be used as a format.
    std::strcpy(info.signature.signer, "Signer %s");
    info.signature.signingTime.Set(kUnixEpochAsFileTime + 3600 * kFileTimeTicksPerSecond);
  };
  ui.steps = {{kStartButton}};
  Run();
  EXPECT_EQ(ui.Lines("signature"),
            (Log{"signature The archive setup.run contains a valid digital signature. This archive was created on "
                 "1970-01-01 at 01:00:00 by Signer %s and was not altered."}));
  // The signature found at opening is not checked again on Start, so the engine walks the archive
  // only once.
  EXPECT_EQ(ui.Lines("engine info").size(), 1u);
  EXPECT_TRUE(state.signatureChecked);
}

// The callbacks on their own.
class CallbackTest : public DialogLogicTest {
 protected:
  // The callbacks are installed without running the dialog, so the tests below call them through
  // the engine directly.
  CallbackTest() { InstallCallbacks(fe); }
};

TEST_F(CallbackTest, EveryCallbackStopsOnceCancelled) {
  // Once cancelled, every callback answers "stop" (0, or kOverwriteCancel) without prompting,
  // logging or counting.
  state.cancelled = true;
  std::string buffer;
  std::string path = "/media/x.002";
  FindData entry;
  entry.fileName = "a.txt";
  EXPECT_EQ(engine.EntryStart("\\a"), 0);
  EXPECT_EQ(engine.Progress(1), 0);
  EXPECT_EQ(engine.EntryDone(), 0);
  EXPECT_EQ(engine.FilePassword("", buffer), 0);
  EXPECT_EQ(engine.DirectoryPassword("", buffer), 0);
  EXPECT_EQ(engine.NextVolume(path, 2), 0);
  EXPECT_EQ(engine.Overwrite(entry), kOverwriteCancel);
  EXPECT_TRUE(ui.log.empty());
  EXPECT_EQ(state.entryCount, 0u);
}

TEST_F(CallbackTest, EntriesAreCountedFilesAndFoldersAlike) {
  EXPECT_EQ(engine.EntryStart("\\dir\\"), 1);
  EXPECT_EQ(engine.EntryStart("\\dir\\file.txt"), 1);
  EXPECT_EQ(state.entryCount, 2u);
  // The current name is the last part of the path, which is the file name without the folder.
  EXPECT_EQ(state.currentName, "file.txt");
  // Without a main dialog (silent flow) progress pumps but paints nothing.
  EXPECT_EQ(engine.Progress(30), 1);
  EXPECT_TRUE(ui.Lines("progress").empty());
  EXPECT_EQ(ui.pumps, 2);
}

TEST_F(CallbackTest, DirectoryPasswordIsAskedOncePerProcess) {
  std::vector<std::string> handed;
  // Every open asks for the directory password. Only the first of the three opens below should
  // prompt, and the later two reuse the answer.
  engine.onOpen = [&](FakeEngine& e) {
    std::string buffer;
    if (e.DirectoryPassword("", buffer) == 1) handed.push_back(buffer);
  };
  ui.passwords = {std::string("secret")};
  EXPECT_EQ(ExtractRun(fe, "/out"), ERR_NONE);
  EXPECT_EQ(ExtractRun(fe, "/out"), ERR_NONE);
  EXPECT_EQ(SignatureCheck(fe), ERR_NONE);
  EXPECT_EQ(handed, (std::vector<std::string>{"secret", "secret", "secret"}));
  EXPECT_EQ(ui.Lines("password"),
            (Log{"password 5012 The directory of the archive setup.run is encrypted. Please enter the correct "
                 "password for the archive directory. -> secret"}));
}

TEST_F(CallbackTest, RefusedDirectoryPasswordFailsTheOpen) {
  engine.onOpen = [](FakeEngine& e) {
    std::string buffer;
    e.DirectoryPassword("", buffer);
  };
  // ui.passwords is empty, so the prompt is refused. The open then fails as cancelled and nothing
  // is marked as known or extracted.
  EXPECT_EQ(ExtractRun(fe, "/out"), ERR_CANCELLED);
  EXPECT_FALSE(state.directoryPasswordKnown);
  EXPECT_FALSE(ui.Logged("engine extract *.* /out"));
}

TEST_F(CallbackTest, FilePasswordIsHandedOverAgainUnlessTheEngineRejectedIt) {
  // The three answers go to three prompts in turn. The final nullopt refuses, and the callback
  // answers 0 and clears the stored password.
  ui.passwords = {std::string("one"), std::string("two"), std::nullopt};
  std::string buffer;
  EXPECT_EQ(engine.FilePassword("", buffer), 1);
  EXPECT_EQ(buffer, "one");
  buffer.clear();
  // Engine text that differs from the stored password is taken as a later run, so the stored "one"
  // is handed over without a prompt.
  EXPECT_EQ(engine.FilePassword("other", buffer), 1);  // a later run: no prompt
  EXPECT_EQ(buffer, "one");
  buffer.clear();
  EXPECT_EQ(engine.FilePassword("one", buffer), 1);  // the engine hands back what we gave: ask again
  EXPECT_EQ(buffer, "two");
  EXPECT_EQ(engine.FilePassword("two", buffer), 0);
  // One prompt for "one", one for "two" and one for the refusal give three prompts in all.
  EXPECT_EQ(ui.Lines("password 5011 The file \"secret.txt\" is password protected.").size(), 3u);
  EXPECT_TRUE(state.filePassword.Empty());
}

class OverwriteCallbackTest : public test::FolderTest {
 protected:
  // A real folder holding a/b.txt, which contains "old", lets the overwrite callback find an
  // existing file under the default folder.
  void SetUp() override {
    test::FolderTest::SetUp();
    ASSERT_TRUE(state.strings.LoadLanguageText(test::EnglishLanguage()));
    state.settings.defaultFolder = root_;
    std::filesystem::create_directories(At("a"));
    test::WriteFile(At("a/b.txt"), "old");
    InstallCallbacks(fe);
  }
  FrontEndState state;
  ScriptedUi ui;
  FakeEngine engine{ui.log};
  FrontEnd fe{state, engine, ui, {}};
};

TEST_F(OverwriteCallbackTest, AnswersMapToTheEngine) {
  struct Row {
    int dialogAnswer;
    int want;
    bool wantAll;
  } rows[] = {
      {kReplaceAnswerReplace, kOverwriteReplace, false}, {kReplaceAnswerNo, kOverwriteSkip, false},
      {kReplaceAnswerCancel, kOverwriteCancel, false},   {-1, -1, false},  // the question could not be shown
      {kReplaceAnswerAll, kOverwriteReplace, true},
  };
  FindData entry;
  entry.fileName = "a\\b.txt";
  entry.size = 10;
  for (const Row& row : rows) {
    ui.replaceAnswers = {row.dialogAnswer};
    EXPECT_EQ(engine.Overwrite(entry), row.want) << row.dialogAnswer;
    EXPECT_EQ(state.overwriteAll, row.wantAll) << row.dialogAnswer;
  }
  // Each of the five rows prompted once, the failed one included.
  EXPECT_EQ(ui.Lines("replace This folder already contains a file named 'b.txt'.").size(), 5u);
  // After "Yes to All" nothing is asked any more.
  EXPECT_EQ(engine.Overwrite(entry), kOverwriteReplace);
  EXPECT_EQ(ui.Lines("replace").size(), 5u);
}

TEST_F(OverwriteCallbackTest, LooksTheFileUpItself) {
  FindData entry;
  entry.fileName = "a\\missing.txt";
  // The callback checks the target on disk itself, so a file that does not exist is replaced
  // without a prompt.
  EXPECT_EQ(engine.Overwrite(entry), kOverwriteReplace);
  EXPECT_TRUE(ui.Lines("replace").empty());
}

TEST_F(OverwriteCallbackTest, DiskPromptProposesTheVolumesFolder) {
  std::string path = "/media/disk/set.002";
  // Answers are taken in order: a new path, an empty answer, and then a refusal.
  ui.disks = {std::string("/other"), std::string(""), std::nullopt};
  EXPECT_EQ(engine.NextVolume(path, 2), 1);
  EXPECT_EQ(path, "/other");
  path = "/media/disk/set.003";
  EXPECT_EQ(engine.NextVolume(path, 3), 1);
  // An empty answer keeps the proposed folder, the volume's own directory, in place of the whole
  // path.
  EXPECT_EQ(path, "/media/disk/");
  // A refused prompt answers 0, which tells the engine to stop asking for disk 4.
  EXPECT_EQ(engine.NextVolume(path, 4), 0);
  EXPECT_EQ(ui.log.front(),
            "disk Please insert disk 2 in drive /media/disk/ or enter a new path. [/media/disk/] -> /other");
}

}  // namespace
}  // namespace kvr
