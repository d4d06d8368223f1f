// The front end's small parts: parameter and argument splitting, the progress bar's numbers, texts
// for character displays, the replace question's size line, the disk prompt's folder rules, error
// texts, placeholders and the run-state derivation.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/native_path.h"
#include "frontend/argument_split.h"
#include "frontend/console_text.h"
#include "frontend/window_text.h"
#include "frontend/engine_callbacks.h"
#include "frontend/placeholders.h"
#include "frontend/progress_bar.h"
#include "frontend/run_outcome.h"
#include "frontend/run_state.h"
#include "frontend/ui_choice.h"
#include "frontend_fixture.h"
#include "sfx_fixture.h"
#include "util/exit_code.h"
#include "util/terminal_text.h"

namespace kvr {
namespace {

using test::ScopedEnv;

// The table is loaded once, on the first call, and shared by later tests. The EXPECT inside runs
// only during that first load.
StringTable& English() {
  static StringTable table = [] {
    StringTable t;
    EXPECT_TRUE(t.LoadLanguageText(test::EnglishLanguage()));
    return t;
  }();
  return table;
}

TEST(SplitParameters, SplitsAtTheFirstBar) {
  struct Row {
    const char* name;
    std::string text;
    std::string wantText;
    std::string wantParameters;
  } rows[] = {
      {"program and parameters", "tool.exe|-a -b", "tool.exe", "-a -b"},
      {"blank before the bar stays", "setup.exe |/q", "setup.exe ", "/q"},
      {"only the first bar splits", "a|b|c", "a", "b|c"},
      {"leading bar keeps the text", "|x", "|x", "x"},
      {"no bar changes nothing", "setup.exe", "setup.exe", "unchanged"},
      {"empty parameters", "setup.exe|", "setup.exe", ""},
  };
  // The text is cut at its first bar and the rest goes to parameters. With no bar, parameters keep
  // their old value. A bar at position 0 fills parameters but leaves the text whole.
  for (Row& row : rows) {
    std::string parameters = "unchanged";
    SplitParameters(row.text, parameters);
    EXPECT_EQ(row.text, row.wantText) << row.name;
    EXPECT_EQ(parameters, row.wantParameters) << row.name;
  }
}

// Arguments split at blanks and tabs, and single or double quotes group and join pieces. A
// backslash escapes a quote but is kept elsewhere, nothing is expanded, and an unclosed quote runs
// to the end.
TEST(SplitArguments, QuoteAwareWithoutShell) {
  using Args = std::vector<std::string>;
  struct Row {
    const char* name;
    std::string text;
    Args want;
  } rows[] = {
      {"blanks separate", "  -a\t-b  c ", {"-a", "-b", "c"}},
      {"double quotes group", "\"two words\" x", {"two words", "x"}},
      {"single quotes group", "'it \"is\"' y", {"it \"is\"", "y"}},
      {"pieces join", "a\"b c\"d", {"ab cd"}},
      {"empty quotes are an argument", "\"\" x", {"", "x"}},
      {"escaped quote", "say\\\"hi\\\"", {"say\"hi\""}},
      {"windows paths keep backslashes", "C:\\dir\\file /q", {"C:\\dir\\file", "/q"}},
      {"no shell expansion", "$HOME `id` ;rm", {"$HOME", "`id`", ";rm"}},
      {"unclosed quote runs to the end", "\"open end", {"open end"}},
      {"nothing", "   ", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(SplitArguments(row.text), row.want) << row.name;
}

// Relative folders are resolved against current. An empty program, a trailing slash, a relative
// folder with empty current, or any .. component gives an empty string. A leading slash still
// stays below the folder, and a..b is an allowed name.
TEST(ProgramPathBelow, AbsoluteAndNeverOutsideTheFolder) {
  struct Row {
    const char* folder;
    const char* program;
    const char* current;
    const char* want;
  } rows[] = {
      {"/opt/app", "setup.sh", "/home/u", "/opt/app/setup.sh"},
      {"/opt/app/", "bin/setup.sh", "/home/u", "/opt/app/bin/setup.sh"},
      {"out", "setup.sh", "/home/u", "/home/u/out/setup.sh"},
      {"/", "setup.sh", "/home/u", "/setup.sh"},
      {"/opt/app", "/setup.sh", "/home/u", "/opt/app/setup.sh"},
      {"out", "setup.sh", "", ""},
      {"/opt/app", "", "/home/u", ""},
      {"/opt/app", "bin/", "/home/u", ""},
      {"/opt/app", "../setup.sh", "/home/u", ""},
      {"/opt/app", "bin/../../x", "/home/u", ""},
      {"/opt/app", "..", "/home/u", ""},
      {"/opt/app", "a..b/setup.sh", "/home/u", "/opt/app/a..b/setup.sh"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ProgramPathBelow(row.folder, row.program, row.current), row.want) << row.folder << " " << row.program;
  }
}

TEST(ProgressBar, TextAndGeometry) {
  ProgressBar bar;
  const std::string_view name = "data.bin";
  bar.Set(50, &name);
  EXPECT_EQ(bar.Text(), "data.bin (50 %)");
  BarRect done;
  BarRect rest;
  // With the rectangle spanning x 2 to 202, at 50 % the done part ends and the rest begins at the
  // same x, 101, so they meet without a gap. done keeps top 2 and rest keeps bottom 20.
  bar.Split({2, 2, 202, 20}, done, rest);
  EXPECT_EQ(done.left, 2);
  EXPECT_EQ(done.right, 101);
  EXPECT_EQ(rest.left, 101);
  EXPECT_EQ(rest.right, 202);
  EXPECT_EQ(done.top, 2);
  EXPECT_EQ(rest.bottom, 20);

  // At 0 % with no name, the text is the bare percentage and the done part has no width, while the
  // rest still reaches 202.
  bar.Set(0, nullptr);
  EXPECT_EQ(bar.Text(), "0 %");
  bar.Split({2, 2, 202, 20}, done, rest);
  EXPECT_LE(done.right, done.left);  // nothing of the bar is drawn
  EXPECT_EQ(rest.right, 202);

  // A name holding format directives comes out literally.
  const std::string_view hostile = "%s%n%x";
  bar.Set(7, &hostile);
  EXPECT_EQ(bar.Text(), "%s%n%x (7 %)");
}

TEST(ConsoleText, LineEndsAndMnemonics) {
  // CRLF and lone CR both become LF, and a literal backslash-r pair, as stored in loaded strings,
  // is dropped. A single & is removed and && becomes &.
  EXPECT_EQ(ConsoleText("a\r\nb\rc"), "a\nb\nc");
  EXPECT_EQ(ConsoleText("enter\\r\r\nthe"), "enter\nthe");  // string 62 as loaded
  EXPECT_EQ(ConsoleText("Extracting x, 5%\\r"), "Extracting x, 5%");
  EXPECT_EQ(WithoutMnemonic("&Extract"), "Extract");
  EXPECT_EQ(WithoutMnemonic("I&nfo about"), "Info about");
  EXPECT_EQ(WithoutMnemonic("R&&D"), "R&D");
}

TEST(WindowText, AmpersandMnemonicsBecomeUnderlines) {
  const struct {
    const char* text;
    const char* want;
  } rows[] = {
      {"&Extract", "_Extract"}, {"I&nfo about", "I_nfo about"}, {"R&&D", "R&D"},
      {"file_name &Run", "file__name _Run"},  // a literal underline must not become a mnemonic
      {"end&", "end&"},                        // a lone trailing marker marks nothing
  };
  // An & before a letter becomes an underline and && becomes a plain &. An underline already in
  // the text is doubled so it stays literal, and a trailing & is left as is.
  for (const auto& row : rows) EXPECT_EQ(UnderlineMnemonic(row.text), row.want) << row.text;
}

TEST(ConsoleText, HostileTextsCannotDriveTheTerminal) {
  // An entry name with an escape sequence (window title, colours), a carriage return that would
  // overwrite the line, a bell, DEL and a C1 control in UTF-8; line feeds, tabs and letters stay.
  EXPECT_EQ(TerminalSafe("a\x1b]0;owned\x07" "b\rc\x7f\xc2\x9b" "2J\td\n\xc3\xa9"), "a?]0;owned?b?c??2J\td\n\xc3\xa9");
}

// Only the low 32 bits count, so 2^32 + 5 shows as 5 Bytes. From 1024 the size is shown in KB,
// rounded down, so 1536 gives 1 KB.
TEST(FormatFileLine, SizeFromTheLow32Bits) {
  struct Row {
    uint64_t size;
    const char* wantStart;
  } rows[] = {
      {1023, "1023 Bytes\r\nlast modified "},
      {1024, "1 KB\r\nlast modified "},
      {1536, "1 KB\r\nlast modified "},
      {(uint64_t(1) << 32) + 5, "5 Bytes\r\nlast modified "},
  };
  // TZ is fixed to UTC so that epoch plus 3600 seconds prints as 01:00:00 on any machine. tzset
  // makes the C library reread it.
  ScopedEnv tz("TZ", "UTC0");
  tzset();
  for (const Row& row : rows) {
    FindData record;
    record.size = row.size;
    record.writeTime = kUnixEpochAsFileTime + 3600 * kFileTimeTicksPerSecond;  // 1970-01-01 01:00 UTC
    const std::string line = FormatFileLine(English(), record);
    EXPECT_EQ(line, std::string(row.wantStart) + "1970-01-01, 01:00:00") << row.size;
  }
}

TEST(SettleDiskFolder, DriveRulesOnlyWhereDrivesExist) {
  struct Row {
    const char* name;
    std::string typed;
    std::string proposed;
    const PathStyle* style;
    std::string want;
  } rows[] = {
      {"drive letter", "D", "A:\\", &kWindowsPaths, "D:\\"},
      {"drive", "D:", "A:\\", &kWindowsPaths, "D:\\"},
      {"emptied field", "", "A:\\vol\\", &kWindowsPaths, "A:\\vol\\"},
      {"proposal in another case goes as typed", "a:\\VOL\\", "A:\\vol\\", &kWindowsPaths, "a:\\VOL\\"},
      {"other folder", "E:\\disk2", "A:\\", &kWindowsPaths, "E:\\disk2"},
      {"posix: one letter is a folder name", "D", "/media/", &kPosixPaths, "D"},
      {"posix: emptied field", "", "/media/", &kPosixPaths, "/media/"},
  };
  // With Windows paths, a letter, or a letter and colon, becomes that drive's root, D:\. Other
  // typed text is kept as typed, and an emptied field takes the proposal. With POSIX paths a
  // single letter is an ordinary folder name.
  for (const Row& row : rows) EXPECT_EQ(SettleDiskFolder(row.typed, row.proposed, *row.style), row.want) << row.name;
}

TEST(RunErrorText, TextsAndExitCodes) {
  FrontEndState state;
  state.strings.LoadLanguageText(test::EnglishLanguage());
  state.ownPath = "/dist/setup.run";
  state.settings.runProgram = "sub/setup.sh";
  struct Row {
    ErrorCode result;
    std::string text;
    int exitCode;
  } rows[] = {
      {ERR_CANCELLED, "Canceled by user.", 9},
      {ERR_FILE_ACCESS, "Access denied.", 5},
      {ERR_NO_MEMORY, "Insufficient memory.", 7},
      {ERR_WRITE, "Floppy or disk is full.", 6},
      {ERR_RUN_FAILED, "Could not run 'setup.sh'.", 8},
      {ERR_BAD_PASSWORD, "This archive is password protected.", 8},
      {ERR_CRC, "CRC-Error.", 4},
      {ERR_BAD_DATA, "This archive contains invalid data.", 4},
      {ERR_RESERVED_28082, "This file does not seem to be a valid archive.", 3},
      {ERR_NOT_ARCHIVE, "This file does not seem to be a valid archive.", 3},
      {ERR_SIGNATURE_BROKEN, "Error (28118) in setup.run.", 8},
      {ERR_UNSUPPORTED, "Error (28064) in setup.run.", 8},
  };
  // ERR_RUN_FAILED names only the last component of runProgram. Codes without their own text give
  // a generic one with the code's number and the last component of ownPath. The exit codes are 9
  // cancel, 5 access, 7 memory, 6 write, 4 CRC or bad data, 3 not an archive, and 8 for the rest.
  for (const Row& row : rows) {
    state.result = row.result;
    EXPECT_EQ(RunErrorText(state), row.text) << row.result;
    EXPECT_EQ(ExitCodeFor(row.result), row.exitCode) << row.result;
  }
}

TEST(PreferredUi, ForcedByTheEnvironmentElseByTheDisplay) {
  struct Row {
    const char* forced;
    const char* display;
    UiKind want;
  } rows[] = {
      {"gui", "", UiKind::Graphical}, {"tty", ":0", UiKind::Terminal}, {"none", ":0", UiKind::None},
      {"", ":0", UiKind::Graphical},  {"", "", UiKind::Terminal},      {"bogus", "", UiKind::Terminal},
  };
  // WAYLAND_DISPLAY is emptied so only KVRSFX_UI and DISPLAY decide. gui, tty and none force their
  // kind. An empty value follows DISPLAY: graphical when it is set, terminal when it is empty. An
  // unknown value with no display also gives terminal.
  ScopedEnv wayland("WAYLAND_DISPLAY", "");
  for (const Row& row : rows) {
    ScopedEnv forced("KVRSFX_UI", row.forced);
    ScopedEnv display("DISPLAY", row.display);
    EXPECT_EQ(PreferredUi(), row.want) << row.forced << "/" << row.display;
  }
}

class PlaceholderTest : public test::FolderTest {};

TEST_F(PlaceholderTest, ResolvesLeadingPlaceholders) {
  ScopedEnv tmp("TMPDIR", At("tmp"));
  ScopedEnv home("HOME", At("home"));
  ScopedEnv config("XDG_CONFIG_HOME", At("config"));
  ScopedEnv data("XDG_DATA_HOME", "relative/ignored");  // XDG accepts only absolute paths
  // Programs resolves to /opt when it is writable, else to .local/opt under HOME, so the
  // expectation follows the machine.
  const std::string programs = access("/opt", W_OK) == 0 ? "/opt" : At("home") + "/.local/opt";
  struct Row {
    const char* name;
    std::string text;
    std::string want;
  } rows[] = {
      {"lower case, one separator", "%temp%\\sub", At("tmp") + "/sub"},
      {"no separator after", "%Programs%MyApp", programs + "/MyApp"},
      {"several separators skipped", "%Programs%\\\\\\MyApp", programs + "/MyApp"},
      {"posix separators skipped too", "%AppData%//app", At("config") + "/app"},
      {"placeholder alone", "%APPDATA%", At("config") + "/"},
      {"relative XDG variable ignored", "%LocalAppData%\\x", At("home") + "/.local/share/x"},
      {"documents without user-dirs", "%Documents%\\d", At("home") + "/Documents/d"},
      {"only at the beginning", "C:\\%Temp%", "C:\\%Temp%"},
      {"unknown placeholder", "%Other%\\x", "%Other%\\x"},
      {"no closing percent", "%Temp", "%Temp"},
  };
  // Names match in any case and only at the start. Any run of either separator after them becomes
  // one slash, and a placeholder alone ends in a slash. A relative XDG_DATA_HOME falls back to
  // .local/share under HOME. Unknown or unclosed names copy the text unchanged and still return
  // true.
  for (const Row& row : rows) {
    std::string out = "untouched";
    EXPECT_TRUE(ResolvePlaceholder(row.text, out)) << row.name;
    EXPECT_EQ(out, row.want) << row.name;
  }
  // Empty text returns true and leaves out as it was.
  std::string out = "untouched";
  EXPECT_TRUE(ResolvePlaceholder("", out));
  EXPECT_EQ(out, "untouched");
}

TEST_F(PlaceholderTest, DocumentsFromUserDirsAndFailures) {
  ScopedEnv home("HOME", At("home"));
  ScopedEnv config("XDG_CONFIG_HOME", At("config"));
  std::filesystem::create_directories(At("config"));
  // XDG_DOCUMENTS_DIR in user-dirs.dirs under the config folder is read, with $HOME expanded.
  test::WriteFile(At("config/user-dirs.dirs"), "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
  std::string out;
  EXPECT_TRUE(ResolvePlaceholder("%Documents%\\x", out));
  EXPECT_EQ(out, At("home") + "/Papiere/x");

  // Without a home folder the user's folders are not to be had (unless the password database has one).
  if (getpwuid(getuid()) == nullptr) {
    ScopedEnv noHome("HOME", "");
    out = "untouched";
    EXPECT_FALSE(ResolvePlaceholder("%Documents%\\x", out));
    EXPECT_EQ(out, "untouched");
  }
  // A result longer than a native path is refused rather than cut.
  ScopedEnv tmp("TMPDIR", "/tmp");
  out = "untouched";
  // A refused result returns false and leaves out untouched, as in the no-home case.
  EXPECT_FALSE(ResolvePlaceholder("%Temp%" + std::string(5000, 'x'), out));
  EXPECT_EQ(out, "untouched");
}

TEST(DeriveRunState, ModesAndPresets) {
  // derive seeds stale values and checks that DeriveRunState resets result, entryCount and
  // cancelled.
  auto derive = [](SfxSettings settings, int64_t size = 1000, std::string ownPath = "/dist/setup.run") {
    auto state = std::make_unique<FrontEndState>();
    state->ownPath = ownPath;
    state->settings = settings;
    state->result = ERR_CRC;
    state->entryCount = 5;
    state->cancelled = true;
    state->runParameters = "stale";
    DeriveRunState(*state, size);
    EXPECT_EQ(state->result, ERR_NONE);
    EXPECT_EQ(state->entryCount, 0u);
    EXPECT_FALSE(state->cancelled);
    return state;
  };
  SfxSettings mode0;
  mode0.runProgram = "sub\\tool.sh|-a -b";
  // In mode 0, runProgram is split at its bar with backslashes turned to slashes. The default
  // folder is the folder of ownPath, or / for a file at the root. The start check holds up to
  // kSignatureCheckAtStartLimit inclusive.
  auto s = derive(mode0);
  EXPECT_EQ(s->settings.runProgram, "sub/tool.sh");
  EXPECT_EQ(s->runParameters, "-a -b");
  EXPECT_EQ(s->settings.defaultFolder, "/dist");
  EXPECT_FALSE(s->overwriteAll);
  EXPECT_TRUE(s->checkAtStart);
  EXPECT_FALSE(s->infoAtStart);

  EXPECT_EQ(derive({}, 1000, "/setup.run")->settings.defaultFolder, "/");
  EXPECT_TRUE(derive({}, kSignatureCheckAtStartLimit)->checkAtStart);
  EXPECT_FALSE(derive({}, kSignatureCheckAtStartLimit + 1)->checkAtStart);

  SfxSettings presets;
  // overwriteAll is set when overwriteOption is above 0, read as signed, or when silent is set.
  presets.overwriteOption = 1;
  EXPECT_TRUE(derive(presets)->overwriteAll);
  presets.overwriteOption = uint32_t(-1);  // read as signed: not greater than 0
  EXPECT_FALSE(derive(presets)->overwriteAll);
  presets.silent = 1;
  EXPECT_TRUE(derive(presets)->overwriteAll);

  SfxSettings mode2;
  mode2.mode = 2;
  mode2.runProgram = "run|me";
  mode2.command = "ignored|/x /y";
  mode2.infoText = "hello";
  // Mode 2 keeps runProgram whole and takes the parameters from command after its bar. It sets
  // overwriteAll and leaves the default folder empty.
  s = derive(mode2);
  EXPECT_EQ(s->settings.runProgram, "run|me");  // not split in mode 2
  EXPECT_EQ(s->runParameters, "/x /y");
  EXPECT_TRUE(s->overwriteAll);
  EXPECT_TRUE(s->infoAtStart);
  EXPECT_EQ(s->settings.defaultFolder, "");  // no folder supplied outside mode 0

  SfxSettings other;
  other.mode = 1;
  other.runProgram = "a|b";
  other.defaultFolder = "%Temp%";
  // Mode 1 leaves runProgram and defaultFolder as given, placeholder included, and sets no
  // overwriteAll.
  s = derive(other);
  EXPECT_EQ(s->settings.runProgram, "a|b");
  EXPECT_EQ(s->settings.defaultFolder, "%Temp%");
  EXPECT_FALSE(s->overwriteAll);
}

}  // namespace
}  // namespace kvr
