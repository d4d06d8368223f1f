// Self-extractors built from the real stub and run as processes: silent runs, exit statuses of
// failures, the run-after program in both flows, the terminal interface on a pseudo-terminal, and
// encrypted and signed archives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "frontend_fixture.h"
#include "sfx_fixture.h"
#include "support/archive_crypto.h"
#include "support/old_file_check.h"
#include "support/scoped_env.h"

extern char** environ;

namespace kvr {
namespace {

using test::SfxEntry;

constexpr auto kPatience = std::chrono::seconds(30);

std::vector<uint8_t> Stub() { return test::BytesOf(test::ReadWholeFile(KVRSFX_STUB_PATH)); }

// The environment of this process with KVRSFX_UI set and $PATH extended in front by `pathFront`.
std::vector<std::string> Environment(const std::string& ui, const std::string& pathFront) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.substr(0, 10) == "KVRSFX_UI=") continue;
    if (entry.substr(0, 5) == "PATH=" && !pathFront.empty()) {
      env.push_back("PATH=" + pathFront + ":" + std::string(entry.substr(5)));
      continue;
    }
    env.emplace_back(entry);
  }
  env.push_back("KVRSFX_UI=" + ui);
  return env;
}

[[noreturn]] void ExecSfx(const std::string& exe, const std::string& ui, const std::string& pathFront = "",
                          std::vector<std::string> args = {}) {
  std::vector<std::string> env = Environment(ui, pathFront);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execve(exe.c_str(), argv.data(), envp.data());
  _exit(126);
}

int StatusOf(int wait) { return WIFEXITED(wait) ? WEXITSTATUS(wait) : 1000 + WTERMSIG(wait); }

// Runs the self-extractor without a terminal, stdin from /dev/null and stderr into `errors`.
int RunDetached(const std::string& exe, const std::string& cwd, std::string* errors = nullptr,
                const std::string& pathFront = "", const std::vector<std::string>& args = {},
                std::string* output = nullptr) {
  const std::string errorFile = cwd + "/stderr.txt";
  const std::string outputFile = cwd + "/stdout.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(cwd.c_str()) != 0) _exit(125);
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    ExecSfx(exe, "none", pathFront, args);
  }
  int wait = 0;
  waitpid(pid, &wait, 0);
  if (errors != nullptr) *errors = test::ReadWholeFile(errorFile);
  if (output != nullptr) *output = test::ReadWholeFile(outputFile);
  unlink(errorFile.c_str());
  unlink(outputFile.c_str());
  return StatusOf(wait);
}

// Starts the self-extractor without a terminal, without waiting for it.
pid_t StartDetached(const std::string& exe, const std::string& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(cwd.c_str()) != 0) _exit(125);
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    ExecSfx(exe, "none");
  }
  return pid;
}

// Waits for a file that a detached program writes; empty when it does not come.
std::string AwaitFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(path)) return test::ReadWholeFile(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

std::string RealPath(const std::string& path) { return std::filesystem::canonical(path).string(); }

// Writes its current directory and its arguments, one per line in brackets, into the file named by
// its first argument (through a rename, so a reader never sees half of it).
constexpr const char* kReportScript =
    "#!/bin/sh\n"
    "out=$1\n"
    "shift\n"
    "{ pwd -P; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$out.part\" && mv \"$out.part\" \"$out\"\n";

class SfxProcessTest : public test::FolderTest {
 protected:
  void SetUp() override {
    test::FolderTest::SetUp();
    exe = At("setup.run");
  }
  void Build(const SfxSettings& settings, const std::vector<SfxEntry>& entries = kEntries,
             const std::string& language = test::EnglishLanguage()) {
    // A new file, not the old one truncated: a program the last run started may still be between
    // fork and exec with the old one mapped, and Linux refuses to write to a running executable.
    std::filesystem::remove(exe);
    test::WriteSfx(exe, Stub(), settings, entries, language);
  }
  SfxSettings Silent(std::string folder = "") {
    SfxSettings settings = test::TestSettings(folder.empty() ? At("out") : folder);
    settings.silent = 1;
    return settings;
  }
  std::string Read(const std::string& name) { return test::ReadWholeFile(At(name)); }

  static inline const std::vector<SfxEntry> kEntries = {{"docs\\a.txt", "alpha"}, {"b.txt", "bravo"}};
  std::string exe;
};

TEST_F(SfxProcessTest, SilentRunExtractsQuietly) {
  Build(Silent());
  std::string errors;
  EXPECT_EQ(RunDetached(exe, root_, &errors), 0);
  EXPECT_EQ(Read("out/docs/a.txt"), "alpha");
  EXPECT_EQ(Read("out/b.txt"), "bravo");
  EXPECT_EQ(errors, "");
}

TEST_F(SfxProcessTest, ExitStatusesOfFailures) {
  struct Row {
    const char* name;
    std::function<void()> build;
    int wantStatus;
    const char* wantError;  // on stderr
  } rows[] = {
      {"no archive behind the payload",
       [&] {
         std::vector<uint8_t> prefix;
         WriteStatus status;
         ASSERT_EQ(BuildSfxPrefix(Stub(), SfxPayload{test::EnglishLanguage(), Silent()}, prefix, status), ERR_NONE);
         test::WriteFile(exe, std::string(prefix.begin(), prefix.end()) + std::string(500, 'x'));
         chmod(exe.c_str(), 0755);
       },
       3, ""},
      {"damaged entry data",
       [&] {
         Build(Silent(), {{"data.txt", std::string(1000, 'q')}});
         std::string bytes = test::ReadWholeFile(exe);
         bytes[bytes.rfind(std::string(100, 'q'))] = 'Q';
         test::WriteFile(exe, bytes);
       },
       4, ""},
      {"replace question cancelled (no user to ask)",
       [&] {
         SfxSettings settings = Silent();
         settings.mode = 1;  // no overwrite preset
         Build(settings);
         std::filesystem::create_directories(At("out"));
         test::WriteFile(At("out/b.txt"), "old");
       },
       9, ""},
      {"target folder that others may write to",
       [&] {
         std::filesystem::create_directories(At("shared/app"));
         chmod(At("shared").c_str(), 01777);
         chmod(At("shared/app").c_str(), 0777);
         Build(Silent(At("shared/app")));
       },
       5, ""},
      {"run-after program missing",
       [&] {
         SfxSettings settings = Silent();
         settings.runProgram = "missing.sh";
         Build(settings);
       },
       8, ""},
      {"run-after program whose interpreter is missing",
       [&] {
         SfxSettings settings = Silent();
         settings.runProgram = "bad.sh";
         Build(settings, {{"bad.sh", "#!/nonexistent/interpreter\n"}});
       },
       8, ""},
      {"no payload",
       [&] {
         Build(Silent());
         test::WriteFile(exe, test::ReadWholeFile(KVRSFX_STUB_PATH));
       },
       255, "Error: Kann Metadaten nicht finden.\n\nCould not locate meta data.\n"},
      {"language refused",
       [&] {
         std::string language = test::EnglishLanguage();
         language.replace(language.find("34="), 3, "34=%s ");
         Build(Silent(), kEntries, language);
       },
       254, "Could not locate meta data for language settings.\n"},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(At("out"));
    row.build();
    std::string errors;
    EXPECT_EQ(RunDetached(exe, root_, &errors), row.wantStatus) << row.name;
    EXPECT_NE(errors.find(row.wantError), std::string::npos) << row.name << ": " << errors;
  }
}

TEST_F(SfxProcessTest, SilentRunAfterStartsInTheTargetFolder) {
  SfxSettings settings = Silent("out");  // relative to the current folder
  settings.runProgram = "sub\\report.sh|" + At("report") + " 'two words' \"$HOME\" plain";
  Build(settings, {{"sub\\report.sh", kReportScript}});
  std::filesystem::create_directories(At("cwd"));
  EXPECT_EQ(RunDetached(exe, At("cwd")), 0);
  EXPECT_EQ(AwaitFile(At("report")), RealPath(At("cwd/out")) + "\n[two words]\n[$HOME]\n[plain]\n");
}

TEST_F(SfxProcessTest, SilentRunAfterOpensDocumentsWithTheDesktopOpener) {
  std::filesystem::create_directories(At("bin"));
  test::WriteFile(At("bin/xdg-open"), "#!/bin/sh\n{ pwd -P; echo \"[$*]\"; } > " + At("report.part") + " && mv " +
                                          At("report.part") + " " + At("report") + "\n");
  chmod(At("bin/xdg-open").c_str(), 0755);
  SfxSettings settings = Silent();
  settings.runProgram = "docs\\a.txt|ignored for documents";
  Build(settings);
  EXPECT_EQ(RunDetached(exe, root_, nullptr, At("bin")), 0);
  EXPECT_EQ(AwaitFile(At("report")), RealPath(At("out")) + "\n[" + At("out/docs/a.txt") + "]\n");
  EXPECT_EQ(std::filesystem::status(At("out/docs/a.txt")).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);  // a document is not made executable
}

// A self-extractor on a pseudo-terminal, as a user at a terminal would run it.
class PtySession {
 public:
  PtySession(const std::string& exe, const std::string& cwd) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(125);
      ExecSfx(exe, "tty");
    }
  }
  ~PtySession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool Started() const { return pid_ > 0 && master_ >= 0; }
  pid_t Pid() const { return pid_; }
  // Reads until `text` appears after what earlier waits consumed.
  bool WaitFor(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      const size_t at = output_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline || !ReadSome()) return false;
    }
  }
  void Send(std::string_view keys) { EXPECT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // Reads to the end and returns the exit status.
  int Finish() {
    while (ReadSome()) {
    }
    int wait = 0;
    waitpid(pid_, &wait, 0);
    pid_ = -1;
    return StatusOf(wait);
  }
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the child has closed the terminal
    output_.append(buffer, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  size_t consumed_ = 0;
};

// A translation names the buttons but cannot move the keys: with the labels of Yes and No swapped,
// "y" still replaces the file.
TEST_F(SfxProcessTest, LanguageCannotChangeTheKeysOfAPrompt) {
  std::string language = test::EnglishLanguage();
  language.replace(language.find("\n1=Yes"), 6, "\n1=No");
  language.replace(language.find("\n2=No"), 5, "\n2=Yes");
  Build(test::TestSettings(At("out")), {{"a.txt", "new a"}}, language);
  std::filesystem::create_directories(At("out"));
  test::WriteFile(At("out/a.txt"), "old");
  PtySession session(exe, root_);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("Enter: Extract\r\n> ")) << session.Output();
  session.Send("\n");
  ASSERT_TRUE(session.WaitFor("(y = No | n = Yes | a = Always | c = Cancel) :")) << session.Output();
  session.Send("y\n");
  ASSERT_TRUE(session.WaitFor("1 file(s)/folder(s) extracted/tested.")) << session.Output();
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Read("out/a.txt"), "new a");
}

TEST_F(SfxProcessTest, TerminalExtractsAndReplacesAll) {
  Build(test::TestSettings(At("out")), {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
  std::filesystem::create_directories(At("out"));
  test::WriteFile(At("out/a.txt"), "old");
  test::WriteFile(At("out/b.txt"), "old");
  PtySession session(exe, root_);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("Kavrel Self Extractor - setup.run")) << session.Output();
  ASSERT_TRUE(session.WaitFor("Enter: Extract\r\n> ")) << session.Output();
  session.Send("\n");
  ASSERT_TRUE(session.WaitFor("The file " + At("out/a.txt") + " already exists. Overwrite?")) << session.Output();
  ASSERT_TRUE(session.WaitFor("(y = Yes | n = No | a = Always | c = Cancel) :")) << session.Output();
  session.Send("a\n");
  ASSERT_TRUE(session.WaitFor("Always yes")) << session.Output();
  ASSERT_TRUE(session.WaitFor("setup.run: 3 file(s)/folder(s) extracted/tested.")) << session.Output();
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Read("out/a.txt"), "new a");
  EXPECT_EQ(Read("out/b.txt"), "new b");
  EXPECT_EQ(Read("out/c.txt"), "new c");
  EXPECT_EQ(session.Output().find("already exists", session.Output().find("Always yes")), std::string::npos);
}

// Leaving the menu without extracting is a cancel (exit 9) on every path, and nothing is created.
TEST_F(SfxProcessTest, LeavingTheMenuExitsWithTheCancelStatus) {
  Build(test::TestSettings(At("out")));
  for (const char* keys : {"\x03", "\x04", "0\n"}) {
    PtySession session(exe, root_);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor("Enter: Extract\r\n> ")) << session.Output();
    session.Send(keys);
    EXPECT_EQ(session.Finish(), 9) << int(keys[0]);
    EXPECT_FALSE(std::filesystem::exists(At("out")));
  }
  std::string errors;
  EXPECT_EQ(RunDetached(exe, root_, &errors), 9) << "no terminal and no display";
  EXPECT_NE(errors.find("nothing was extracted"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(At("out")));
}

// On a terminal the run-after program runs in the foreground: it reads the user's typing, and its
// exit status becomes the self-extractor's. Both flows, the dialog's and the silent one.
TEST_F(SfxProcessTest, RunAfterProgramOnATerminalIsWaitedFor) {
  const std::string script = "#!/bin/sh\nprintf 'Your name? '\nread name\necho \"$name\" > " + At("answer") + "\nexit 3\n";
  for (const bool silent : {false, true}) {
    std::filesystem::remove_all(At("out"));
    std::filesystem::remove(At("answer"));
    SfxSettings settings = silent ? Silent() : test::TestSettings(At("out"));
    settings.runProgram = "setup.sh";
    Build(settings, {{"setup.sh", script}});
    PtySession session(exe, root_);
    ASSERT_TRUE(session.Started());
    if (!silent) {
      ASSERT_TRUE(session.WaitFor("Enter: Extract\r\n> ")) << session.Output();
      session.Send("\n");
    }
    ASSERT_TRUE(session.WaitFor("Your name? ")) << session.Output();
    session.Send("Ada\n");
    EXPECT_EQ(session.Finish(), 3) << (silent ? "silent" : "dialog");
    EXPECT_EQ(Read("answer"), "Ada\n");
  }
}

// The terminal screen in its own words: "Press" for "Click", a hint after unknown input, "~/" for the
// home folder, and a summary that counts only what was written and says where it went.
TEST_F(SfxProcessTest, TerminalScreenSpeaksForTheKeyboard) {
  Build(test::TestSettings(At("out")), {{"a.txt", "new a"}, {"b.txt", "new b"}});
  std::filesystem::create_directories(At("home/dest"));
  test::WriteFile(At("home/dest/a.txt"), "old");
  test::ScopedEnv home("HOME", At("home"));
  PtySession session(exe, root_);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("Press 'Extract' to extract all files")) << session.Output();
  ASSERT_TRUE(session.WaitFor("Enter: Extract\r\n> ")) << session.Output();
  session.Send("7\n");
  ASSERT_TRUE(session.WaitFor("'7' is not a choice here; type 1, 4, 5, 0 or just Enter.")) << session.Output();
  ASSERT_TRUE(session.WaitFor("> ")) << session.Output();
  session.Send("1\n");
  ASSERT_TRUE(session.WaitFor("Folder: ")) << session.Output();
  session.Send("~/dest\n");
  ASSERT_TRUE(session.WaitFor("Folder: " + At("home") + "/dest")) << session.Output();
  ASSERT_TRUE(session.WaitFor("> ")) << session.Output();
  session.Send("\n");
  ASSERT_TRUE(session.WaitFor("(y = Yes | n = No | a = Always | c = Cancel) :")) << session.Output();
  session.Send("n\n");
  ASSERT_TRUE(session.WaitFor("setup.run: 1 file(s)/folder(s) extracted/tested.")) << session.Output();
  ASSERT_TRUE(session.WaitFor("Folder: " + At("home") + "/dest")) << session.Output();
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Read("home/dest/a.txt"), "old");
  EXPECT_EQ(Read("home/dest/b.txt"), "new b");
}

TEST_F(SfxProcessTest, TerminalCtrlCCancelsTheRun) {
  Build(test::TestSettings(At("out")), {{"a.txt", "new a"}, {"z.txt", "never"}});
  std::filesystem::create_directories(At("out"));
  test::WriteFile(At("out/a.txt"), "old");
  PtySession session(exe, root_);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("> ")) << session.Output();
  session.Send("\n");
  ASSERT_TRUE(session.WaitFor(" :")) << session.Output();
  session.Send("\x03");
  ASSERT_TRUE(session.WaitFor("Canceled by user.")) << session.Output();
  EXPECT_EQ(session.Finish(), 9);
  EXPECT_EQ(Read("out/a.txt"), "old");
  EXPECT_FALSE(std::filesystem::exists(At("out/z.txt")));
}

TEST_F(SfxProcessTest, TerminalRunAfterStartsInTheProgramsFolder) {
  SfxSettings settings = test::TestSettings(At("out"));
  settings.runProgram = "sub\\report.sh|" + At("report") + " \"a b\" c";
  Build(settings, {{"sub\\report.sh", kReportScript}});
  PtySession session(exe, root_);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("[x] When Done Extracting Run: 'report.sh'.")) << session.Output();
  ASSERT_TRUE(session.WaitFor("> ")) << session.Output();
  session.Send("1\n");  // change the folder first
  ASSERT_TRUE(session.WaitFor("Folder: ")) << session.Output();
  session.Send(At("typed") + "\n");
  ASSERT_TRUE(session.WaitFor("Folder: " + At("typed"))) << session.Output();
  ASSERT_TRUE(session.WaitFor("> ")) << session.Output();
  session.Send("\n");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(AwaitFile(At("report")), RealPath(At("typed/sub")) + "\n[a b]\n[c]\n");
  EXPECT_EQ(session.Output().find("extracted/tested"), std::string::npos);  // no summary with a program
}

// The self-extractor's own options, as a script would use them (no terminal).
TEST_F(SfxProcessTest, CommandLineOptions) {
  SfxSettings settings = test::TestSettings(At("out"));
  settings.runProgram = "docs\\a.txt";
  settings.title = "Demo";
  Build(settings);
  struct Row {
    std::vector<std::string> args;
    int wantStatus;
    std::string wantOutput;  // found in standard output
    bool wantExtracted;      // into out/ (or typed/ for --target)
  } rows[] = {
      {{"--help"}, 0, "--target DIR", false},
      {{"--version"}, 0, "setup.run 0.1.0", false},
      {{"--list"}, 0, "docs/a.txt", false},
      {{"--check"}, 0, "2 file(s)/folder(s) tested, all ok; signature: not signed", false},
      {{"--info"}, 0, "Title:       Demo", false},
      {{"--silent", "--noexec"}, 0, "", true},
      {{"--silent", "--frobnicate"}, 2, "", false},
      {{"--frobnicate"}, 9, "", false},  // not an option of ours first: the payload's flow, as always
      {{"--list", "--check"}, 2, "", false},
      {{"--yes", "--no-overwrite", "--silent"}, 2, "", false},
      {{"plain", "--silent"}, 9, "", false},  // not an option first: the payload's dialog, no one to show it to
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(At("out"));
    std::string output;
    std::string errors;
    EXPECT_EQ(RunDetached(exe, root_, &errors, "", row.args, &output), row.wantStatus) << row.args[0] << errors;
    EXPECT_NE(output.find(row.wantOutput), std::string::npos) << row.args[0] << ": " << output;
    EXPECT_EQ(std::filesystem::exists(At("out/b.txt")), row.wantExtracted) << row.args[0];
  }

  // --target into a new folder, with and without replacing what is there.
  EXPECT_EQ(RunDetached(exe, root_, nullptr, "", {"--target", At("new/deeper"), "--silent", "--noexec"}), 0);
  EXPECT_EQ(Read("new/deeper/b.txt"), "bravo");
  test::WriteFile(At("new/deeper/b.txt"), "mine");
  EXPECT_EQ(RunDetached(exe, root_, nullptr, "", {"--target=" + At("new/deeper"), "--silent", "--no-overwrite", "--noexec"}), 0);
  EXPECT_EQ(Read("new/deeper/b.txt"), "mine");
  EXPECT_EQ(RunDetached(exe, root_, nullptr, "", {"--target", At("new/deeper"), "--silent", "--yes", "--noexec"}), 0);
  EXPECT_EQ(Read("new/deeper/b.txt"), "bravo");

  // A damaged self-extractor: listing and checking fail, and nothing is extracted.
  std::string bytes = test::ReadWholeFile(exe);
  bytes.resize(bytes.size() - 3);
  test::WriteFile(exe, bytes);
  std::filesystem::remove_all(At("out"));
  for (const char* option : {"--list", "--check"}) {
    EXPECT_NE(RunDetached(exe, root_, nullptr, "", {option}), 0) << option;
    EXPECT_FALSE(std::filesystem::exists(At("out"))) << option;
  }
}

}  // namespace
}  // namespace kvr

namespace kvr {
namespace {

// Self-extractors around hand-made archives: encrypted entries, and signatures that cover every byte
// before their block, the stub's own included. The stub trusts the tests' root key.
class SfxCryptoTest : public SfxProcessTest {
 protected:
  // Writes stub + payload + the blocks that `build` appends; a signature block follows when `signer`
  // is given.
  void BuildRaw(const SfxSettings& settings, const std::function<void(test::RawArchive&)>& build,
                const test::SigningKey* signer = nullptr) {
    std::vector<uint8_t> prefix;
    WriteStatus status;
    const std::vector<uint8_t> stub = test::BytesOf(test::ReadWholeFile(KVRSFX_TESTKEY_STUB_PATH));
    ASSERT_EQ(BuildSfxPrefix(stub, SfxPayload{test::EnglishLanguage(), settings}, prefix, status), ERR_NONE);
    test::RawArchive raw;
    raw.bytes = prefix;
    raw.Main(signer != nullptr ? 0x2000 : 0);
    build(raw);
    if (signer != nullptr) {
      test::Signing signing;
      signing.signer = signer;
      signing.signerName = "Release Team";
      const test::Bytes block = test::SignatureBlock(raw.bytes, signing);
      raw.bytes.insert(raw.bytes.end(), block.begin(), block.end());
    }
    std::filesystem::remove(exe);
    test::WriteBytesFile(exe, raw.bytes);
    chmod(exe.c_str(), 0755);
  }
  static void Locked(test::RawArchive& raw) {
    raw.FileWithData({.name = "open.txt", .data = "open"});
    test::EncryptedFile(raw, {.name = "locked.txt", .data = std::string(50000, 'L')}, 2, "right");
  }
};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(SfxCryptoTest, SignerIsShownOnceAndABrokenSignatureFailsTheCancelledDialog) {
  const test::SigningKey signer(1024);
  BuildRaw(test::TestSettings(At("out")), [](test::RawArchive& r) { r.FileWithData({.name = "a.txt", .data = "a"}); },
           &signer);
  std::string errors;
  // Nobody can press Extract without a user interface: the dialog ends after the check, nothing
  // failed and nothing extracted (the cancel status).
  EXPECT_EQ(RunDetached(exe, root_, &errors), 9);
  EXPECT_EQ(Occurrences(errors, "contains a valid digital signature"), 1u) << errors;
  EXPECT_EQ(Occurrences(errors, "by Release Team"), 1u) << errors;

  // One byte of the stub's section table, which the program itself never reads.
  std::string bytes = test::ReadWholeFile(exe);
  bytes[test::ReadWholeFile(KVRSFX_TESTKEY_STUB_PATH).size() - 2] ^= 1;
  std::filesystem::remove(exe);
  test::WriteFile(exe, bytes);
  chmod(exe.c_str(), 0755);
  EXPECT_EQ(RunDetached(exe, root_, &errors), 8);
  EXPECT_NE(errors.find("28118"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("valid digital signature"), std::string::npos) << errors;
}

TEST_F(SfxCryptoTest, EncryptedEntryWithoutAUserEndsCancelledWithoutItsFile) {
  BuildRaw(Silent(), Locked);
  std::string errors;
  EXPECT_EQ(RunDetached(exe, root_, &errors), 9);
  EXPECT_EQ(Read("out/open.txt"), "open");
  EXPECT_FALSE(std::filesystem::exists(At("out/locked.txt")));
}

// --password-file answers the password question of an unattended run; a wrong one ends it cancelled.
TEST_F(SfxCryptoTest, PasswordFileOpensEncryptedEntries) {
  BuildRaw(test::TestSettings(At("out")), Locked);
  test::WriteFile(At("right.txt"), "right\nignored second line\n");
  test::WriteFile(At("wrong.txt"), "wrong\n");
  EXPECT_EQ(RunDetached(exe, root_, nullptr, "", {"--silent", "--password-file", At("wrong.txt")}), 9);
  EXPECT_FALSE(std::filesystem::exists(At("out/locked.txt")));
  EXPECT_EQ(RunDetached(exe, root_, nullptr, "", {"--silent", "--password-file", At("right.txt")}), 0);
  EXPECT_EQ(Read("out/locked.txt"), std::string(50000, 'L'));
  EXPECT_EQ(RunDetached(exe, root_, nullptr, "", {"--silent", "--password-file", At("missing.txt")}), 2);
}

TEST_F(SfxCryptoTest, TerminalAsksAgainAfterAWrongPasswordWithoutEchoingIt) {
  BuildRaw(test::TestSettings(At("out")), Locked);
  PtySession session(exe, root_);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("Enter: Extract\r\n> ")) << session.Output();
  session.Send("\n");
  // The prompt is shown just before echo goes off, and switching it off discards type-ahead: a user
  // reads the prompt first, and so does this test before it types.
  const auto typePassword = [&](std::string_view keys) {
    ASSERT_TRUE(session.WaitFor("The file locked.txt is encrypted.")) << session.Output();
    ASSERT_TRUE(session.WaitFor("Password: ")) << session.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session.Send(keys);
  };
  typePassword("wrong-guess\n");
  typePassword("right\n");
  ASSERT_TRUE(session.WaitFor("setup.run: 2 file(s)/folder(s) extracted/tested.")) << session.Output();
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Read("out/locked.txt"), std::string(50000, 'L'));
  EXPECT_EQ(session.Output().find("wrong-guess"), std::string::npos) << session.Output();
}

}  // namespace
}  // namespace kvr

namespace kvr {
namespace {

// The self-extractor over an existing file that an entry would replace: whether the entry fails its
// checksum, the run is stopped by SIGINT (with and without a terminal) or the disk fills up, the old
// file is intact byte for byte.
TEST_F(SfxProcessTest, ExistingFileSurvivesAFailedRun) {
  const std::vector<SfxEntry> big = {{"f", std::string(size_t(32) << 20, 'z')}};
  test::WriteOldFile(At("out"));
  Build(Silent(), {{"f", std::string(1000, 'q')}});
  std::string bytes = test::ReadWholeFile(exe);
  bytes[bytes.rfind(std::string(100, 'q'))] = 'Q';
  test::WriteFile(exe, bytes);
  EXPECT_EQ(RunDetached(exe, root_), 4);
  test::ExpectOldFileIntact(At("out"));

  Build(Silent(), big);
  test::UntilCaughtWhileWriting(At("out"), [&] {
    const pid_t child = StartDetached(exe, root_);
    if (!test::InterruptWhileWriting(child, At("out"), [&] { kill(child, SIGINT); })) {
      test::WaitStatus(child);
      return false;
    }
    EXPECT_EQ(test::WaitStatus(child), 1000 + SIGINT);
    return true;
  });
  test::ExpectOldFileIntact(At("out"));

  test::UntilCaughtWhileWriting(At("out"), [&] {
    PtySession session(exe, root_);
    if (!session.Started()) {
      ADD_FAILURE() << "no terminal session";
      return true;
    }
    if (!test::InterruptWhileWriting(session.Pid(), At("out"), [&] { session.Send("\x03"); })) {
      session.Finish();
      return false;
    }
    EXPECT_EQ(session.Finish(), 9);
    return true;
  });
  test::ExpectOldFileIntact(At("out"));

  const test::SmallDisk disk(At("small"), size_t(1) << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "a full disk needs root to mount a small tmpfs";
  test::WriteOldFile(At("small/out"));
  Build(Silent(At("small/out")), big);
  EXPECT_EQ(RunDetached(exe, root_), 6);
  test::ExpectOldFileIntact(At("small/out"));
}

}  // namespace
}  // namespace kvr
