// `kvr a` deciding what goes into an archive, run as a user runs it: exclusions, symbolic links,
// names an archive cannot hold (refused with nothing written), files that cannot be read (left out
// with a warning and exit status 1), the default method, the progress line, and packing on several
// threads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "kvr_process.h"
#include "support/temp_dir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Names = std::set<std::string>;

// src/ with two files, a folder with a file, and a link to a file and one to the folder above.
void MakeSources(const TempDir& dir) {
  fs::create_directories(dir / "src/sub");
  WriteWholeFile(dir / "src/a.txt", "alpha\n");
  WriteWholeFile(dir / "src/b.bin", "beta");
  WriteWholeFile(dir / "src/sub/c.txt", "gamma");
  // The folder link "up" points back at src itself, so following links without a check would go
  // down src/sub/up/sub/up forever; the --follow row expects the note about a link back to a
  // folder that contains it.
  fs::create_symlink("a.txt", dir / "src/file-link");
  // The link target is taken relative to the link's own folder, so file-link resolves to src/a.txt
  // and, when followed, comes back with the contents "alpha\n".
  fs::create_symlink("..", dir / "src/sub/up");
}

// Runs `kvr l --json` in `folder` and puts every entry's "name" into a sorted set, so a row's
// expectation does not depend on listing order; folders carry a trailing '/'. A failed listing is
// only reported, so output that is not JSON then makes nlohmann::json::parse throw and fails the
// test.
Names ListedNames(const std::string& folder, const std::string& archive) {
  const KvrRun listed = RunKvr({"l", archive, "--json"}, folder);
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  const nlohmann::json root = nlohmann::json::parse(listed.out);
  Names names;
  for (const auto& entry : root["entries"]) names.insert(entry["name"].get<std::string>());
  return names;
}

TEST(KvrPackingTest, ExclusionsAndLinks) {
  const struct {
    const char* name;
    Args options;
    int wantExit;
    Names wantNames;
    const char* wantErr;
  } rows[] = {
      {"links left out with a note", {}, 0, {"src/", "src/a.txt", "src/b.bin", "src/sub/", "src/sub/c.txt"},
       "note: skipping symbolic link"},
      {"a name pattern at every depth", {"-x", "*.txt"}, 0, {"src/", "src/b.bin", "src/sub/"}, ""},
      {"an excluded folder takes its contents", {"-x", "sub", "--exclude", "b*"}, 0, {"src/", "src/a.txt"}, ""},
      {"a pattern with '/' on the whole name", {"-x", "src/*.txt"}, 0, {"src/", "src/b.bin", "src/sub/"}, ""},
      {"a folder listed twice is stored once", {"./src/", "src"}, 0,
       {"src/", "src/a.txt", "src/b.bin", "src/sub/", "src/sub/c.txt"}, "listed more than once"},
      {"followed: a file link is stored as its target, a link to a parent is not entered",
       {"--follow"},
       0,
       {"src/", "src/a.txt", "src/b.bin", "src/file-link", "src/sub/", "src/sub/c.txt"},
       "a link back to a folder that contains it"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    MakeSources(dir);
    // Each row's words go after "a out.kvr src", so the row with "./src/" and "src" hands the tool
    // src three times under two spellings.
    Args add = {"a", "out.kvr", "src"};
    add.insert(add.end(), row.options.begin(), row.options.end());
    const KvrRun made = RunKvr(add, dir.Path());
    ASSERT_EQ(made.exitCode, row.wantExit) << made.err;
    // An empty wantErr is found at position 0 of any text, so the rows that have one check nothing
    // about stderr.
    EXPECT_NE(made.err.find(row.wantErr), std::string::npos) << made.err;
    EXPECT_EQ(ListedNames(dir.Path(), "out.kvr"), row.wantNames);
  }
  TempDir dir;
  MakeSources(dir);
  // A fresh tree packed with --follow again, to check the content of the followed file link and
  // not only its name.
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src", "--follow"}, dir.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"x", "out.kvr", "-o", "d"}, dir.Path()).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(dir / "d/src/file-link"), "alpha\n");
  // Names that differ only in case are kept apart here, but noted: elsewhere one would replace the other.
  WriteWholeFile(dir / "src/A.TXT", "upper");
  const KvrRun cased = RunKvr({"a", "cased.kvr", "src"}, dir.Path());
  EXPECT_EQ(cased.exitCode, 0) << cased.err;
  EXPECT_NE(cased.err.find("differ only in case"), std::string::npos) << cased.err;
  EXPECT_EQ(ListedNames(dir.Path(), "cased.kvr").count("src/A.TXT"), 1u);
}

// Each of these would come back from the archive under another name, or not at all.
TEST(KvrPackingTest, NamesTheArchiveCannotHoldAreRefusedBeforeWriting) {
  // part is 100 'n's: "src/" (4) + 100 + "/" + 100 + "/" + 64 = 270 bytes, so the first row's
  // extra "/f" makes 272, just over the limit.
  const std::string part(100, 'n');
  const struct {
    const char* name;
    std::vector<std::string> files;  // below the folder, '/' between folders
    Args sources;
    const char* wantErr;
  } rows[] = {
      {"longer than 270 bytes", {"src/" + part + "/" + part + "/" + part.substr(0, 64) + "/f"}, {"src"},
       "longer than the 270 bytes"},
      {"two sources with one name", {"one/same/f", "two/same"}, {"one/same", "two/same"}, "is taken by"},
      {"a backslash", {"src/back\\slash"}, {"src"}, "'\\'"},
      {"a line feed", {"src/line\nfeed"}, {"src"}, "control characters"},
      {"a drive-like folder", {"c:/f"}, {"c:"}, "like a drive"},
  };
  // Each row gets a fresh folder and must end with status 2, the reason, the words "nothing
  // written" and no out.kvr left behind.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    for (const std::string& file : row.files) {
      // parent_path of "c:/f" is "c:" and of "two/same" is "two", so every file's folders exist
      // before it is written.
      fs::create_directories(fs::path(dir / file).parent_path());
      WriteWholeFile(dir / file, "x");
    }
    Args add = {"a", "out.kvr"};
    add.insert(add.end(), row.sources.begin(), row.sources.end());
    const KvrRun run = RunKvr(add, dir.Path());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(row.wantErr), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.kvr"));
  }
  // 270 bytes exactly still fit, and come back whole.
  TempDir dir;
  const std::string name = "src/" + part + "/" + part + "/" + part.substr(0, 64);
  // Guards the arithmetic of the name: if it were not 270 bytes, the boundary checked below would
  // not be the limit.
  ASSERT_EQ(name.size(), 270u);
  fs::create_directories(fs::path(dir / name).parent_path());
  WriteWholeFile(dir / name, "kept");
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src"}, dir.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"x", "out.kvr", "-o", "d"}, dir.Path()).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(dir / ("d/" + name)), "kept");
}

// A write-only attribute of the kernel's bus folders: opening it for reading fails even for root.
std::string FileNobodyCanRead() {
  // Returns the first attribute that exists as a regular file yet cannot be opened for reading; an
  // empty result means none does on this machine, and callers then leave that case out.
  for (const char* path : {"/sys/bus/cpu/uevent", "/sys/bus/pci/uevent", "/sys/bus/platform/uevent"})
    if (fs::is_regular_file(path) && !std::ifstream(path)) return path;
  return {};
}

// A file that cannot be read is named with the system's reason and left out; the rest is packed
// and the run ends with status 1.
TEST(KvrPackingTest, UnreadableFilesAreLeftOutWithAWarning) {
  TempDir dir;
  MakeSources(dir);
  Args add = {"a", "out.kvr", "src"};
  std::vector<std::string> unreadable;
  // For root a mode of 0 does not stop reading, so b.bin counts as unreadable only for another
  // user.
  if (::geteuid() != 0 && ::chmod((dir / "src/b.bin").c_str(), 0) == 0) unreadable.push_back(dir / "src/b.bin");
  if (const std::string path = FileNobodyCanRead(); !path.empty()) {
    add.push_back(path);
    unreadable.push_back(path);
  }
  // With neither kind of unreadable file available, the warning cannot be provoked at all.
  if (unreadable.empty()) GTEST_SKIP() << "as root, without a write-only kernel attribute, every file is readable";
  const KvrRun run = RunKvr(add, dir.Path());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const std::string& path : unreadable)
    EXPECT_NE(run.err.find("cannot read '" + path + "': Permission denied"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("missing from the archive"), std::string::npos) << run.err;
  const Names names = ListedNames(dir.Path(), "out.kvr");
  EXPECT_TRUE(names.count("src/a.txt") && names.count("src/sub/c.txt"));
  // Root reads b.bin despite mode 0, so it is expected in the archive exactly when geteuid() is 0.
  EXPECT_EQ(names.count("src/b.bin"), ::geteuid() == 0 ? 1u : 0u);
  // The attribute was given by absolute path; under its last component "uevent" it must not appear
  // among the stored names.
  EXPECT_FALSE(names.count("uevent"));
  // The archive written around the left-out files must still test without error.
  EXPECT_EQ(RunKvr({"t", "out.kvr"}, dir.Path()).exitCode, 0);
}

TEST(KvrPackingTest, DefaultMethodAndProgress) {
  TempDir dir;
  MakeSources(dir);
  WriteWholeFile(dir / "src/a.txt", std::string(1000, 'a'));  // worth compressing
  const KvrRun quiet = RunKvr({"a", "out.kvr", "src/a.txt"}, dir.Path());
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "") << "no progress without a terminal";
  const KvrRun listed = RunKvr({"l", "out.kvr", "--json"}, dir.Path());
  // With no -m given, the listing reports method 1 for the entry.
  EXPECT_EQ(nlohmann::json::parse(listed.out)["entries"][0]["method"], 1);

  const KvrRun verbose = RunKvr({"a", "v.kvr", "src/a.txt", "-v"}, dir.Path());
  EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("1000 B read in"), std::string::npos) << verbose.err;

  // The prompt end "never" is not expected to appear and there are no answers, so the helper only
  // collects terminal output until the child closes it.
  const KvrRun shown = RunKvrOnTerminal({"a", "t.kvr", "src"}, dir.Path(), "never", {});
  EXPECT_EQ(shown.exitCode, 0) << shown.out;
  // 1009 B is the sum of the sources after a.txt was rewritten: 1000 + 4 for "beta" + 5 for
  // "gamma"; links are skipped without --follow.
  EXPECT_NE(shown.out.find("% 0 B of 1009 B"), std::string::npos) << shown.out;
  // ESC [ K erases to the end of the line, the sign that the progress line is redrawn in place.
  EXPECT_NE(shown.out.find("\x1b[K"), std::string::npos) << shown.out;
}

// Every file a run wrote into `folder`, by name.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  // Maps each file name to its whole contents, so comparing two maps checks both which files were
  // written and every byte of them.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
  return files;
}

// -j only changes how fast: archives, volumes, self-extractors, warnings and statuses are the same.
TEST(KvrPackingTest, ThreadsWriteTheSameArchive) {
  TempDir dir;
  fs::create_directories(dir / "src/sub");
  // Six texts of at least 20000, 27000 and so on up to 55000 bytes, the odd ones in src/sub, so
  // the threads get files of several sizes to share.
  for (int i = 0; i < 6; ++i) {
    std::string text;
    for (int line = 0; text.size() < size_t(20'000 + 7'000 * i); ++line)
      text += "line " + std::to_string(line * (i + 3)) + " of file " + std::to_string(i) + "\n";
    WriteWholeFile(dir / ("src/" + std::string(i % 2 ? "sub/" : "") + "f" + std::to_string(i) + ".txt"), text);
  }
  WriteWholeFile(dir / "src/empty", "");
  // src/sub and then src are both listed, so sub's files are named twice; the unreadable
  // attribute, when found, makes a fourth source and turns the expected status into 1.
  Args sources = {"src/sub", "src/empty"};
  if (const std::string path = FileNobodyCanRead(); !path.empty()) sources.push_back(path);
  sources.push_back("src");
  const struct {
    const char* name;
    Args command;
  } rows[] = {
      {"default method", {"a", "out.kvr"}},
      {"method 4 in volumes", {"a", "out.kvr", "-m", "4", "--volume-size", "8k"}},
      {"method 6", {"a", "out.kvr", "-m", "6", "--mem", "8m"}},
      {"method 7, encrypted", {"a", "out.kvr", "-m", "7", "--level", "2", "-p", "secret"}},
      {"stored, encrypted", {"a", "out.kvr", "-m", "0", "-p", "secret", "--aes", "128"}},
      {"self-extractor", {"sfx", "out.bin", "-m", "2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    KvrRun runs[2];
    for (const int threads : {1, 2}) {
      const std::string folder = dir / ("j" + std::to_string(threads));
      fs::remove_all(folder);
      fs::create_directories(folder);
      Args args = row.command;
      // args[1] is the output name in every row, so each thread count writes into its own folder,
      // j1 or j2.
      args[1] = folder + "/" + args[1];
      args.insert(args.end(), {"-j", std::to_string(threads)});
      args.insert(args.end(), sources.begin(), sources.end());
      runs[threads - 1] = RunKvr(args, dir.Path());
    }
    // sources.size() exceeds 3 only when FileNobodyCanRead found a file, the one case expected to
    // warn.
    EXPECT_EQ(runs[0].exitCode, sources.size() > 3 ? 1 : 0) << runs[0].err;
    EXPECT_EQ(runs[1].exitCode, runs[0].exitCode);
    EXPECT_EQ(runs[1].err, runs[0].err);
    const auto one = FilesIn(dir / "j1");
    // Only the row split into volumes should leave more than one file in the folder.
    EXPECT_EQ(one.size() > 1, std::string(row.name).find("volumes") != std::string::npos) << one.size();
    EXPECT_TRUE(FilesIn(dir / "j2") == one);
  }
  // -j 0 is refused as a usage error with status 2.
  const KvrRun none = RunKvr({"a", "out.kvr", "-j", "0", "src"}, dir.Path());
  EXPECT_EQ(none.exitCode, 2) << none.err;
}

}  // namespace
}  // namespace kvr::test
