// The kvr tool as a user runs it: archives made with `a` come back byte for byte (with their
// modification times) through `t` and `x`, also solid and split into volumes; listings; prompts with
// and without a terminal; damaged and hostile archives; failures and their exit statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "kvr_process.h"
#include "support/old_file_check.h"
#include "support/raw_archive.h"
#include "support/temp_dir.h"
#include "support/wave_builder.h"
#include "util/crc32.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Runs the kvr program as a separate process and checks what it leaves on disk, what it prints and
// its exit status. Most tests build a tree with MakeTree inside a fresh TempDir, pack it with `a`,
// then run `t`, `l` or `x` on the result; others write hand-made archive bytes from RawArchive,
// including damaged or hostile ones. Table-driven tests loop over rows under SCOPED_TRACE. RunKvr
// runs the tool to completion in a given working folder, while StartKvr leaves it running so a
// test can signal it. kSecret is the password passed on command lines, and
// FailuresExitWithTheirStatus checks that it never appears in any output.
constexpr const char* kSecret = "Sekr1tWord";

void SetModified(const std::string& path, time_t seconds, long nanoseconds) {
  // Both the access time and the modification time get the same value. AT_SYMLINK_NOFOLLOW acts on
  // a link itself rather than on its target. The ASSERT only returns from this helper, so the
  // calling test keeps running after a failure.
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  // lstat reports on a link itself instead of following it. EXPECT rather than ASSERT lets the
  // caller go on, getting a zeroed struct when the call fails.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::string Pattern(size_t size) {
  std::string data(size, '\0');
  // The low byte of 7*i drifts by i/251, so the bytes do not repeat every 256 positions; for
  // example, i = 251 gives (1757 + 1) & 0xFF = 222.
  for (size_t i = 0; i < size; ++i) data[i] = char((i * 7 + i / 251) & 0xFF);
  return data;
}

// src/ with nested folders, an empty file, an empty folder, a read-only file and a link; times on
// both sides of a daylight saving change and with sub-second parts. Made in 2 KiB volumes, the
// set has three files.
void MakeTree(const TempDir& dir) {
  // create_directories also makes the src and src/sub parents.
  fs::create_directories(dir / "src/sub/deep");
  fs::create_directories(dir / "src/emptydir");
  WriteWholeFile(dir / "src/a.txt", "hello\n");
  WriteWholeFile(dir / "src/empty.bin", "");
  // At 5000 bytes this file is larger than a 2 KiB volume, so in a split set it has to continue
  // into the next volume.
  WriteWholeFile(dir / "src/sub/data.bin", Pattern(5000));
  WriteWholeFile(dir / "src/sub/deep/ro.txt", "read only");
  SetModified(dir / "src/a.txt", 1562243696, 123456789);    // 2019-07-04 12:34:56 UTC, summer time
  SetModified(dir / "src/empty.bin", 1610697600, 0);        // 2021-01-15, winter time
  // 999999999 ns is the largest sub-second part, so the archive's 100 ns truncation shows up here
  // (999999900 after the round trip).
  SetModified(dir / "src/sub/data.bin", 1262304001, 999999999);
  SetModified(dir / "src/sub/deep/ro.txt", 1500000000, 500);
  ::chmod((dir / "src/sub/deep/ro.txt").c_str(), 0444);
  // A relative link to a.txt; `a` must skip it with a message, and ExpectSameTree ignores links.
  fs::create_symlink("a.txt", dir / "src/link");
}

// Every file and folder of `from` (links aside) exists in `to`; files have the same bytes, the same
// modification time (to the 100 ns the archive keeps) and the same lack of write permission.
void ExpectSameTree(const std::string& from, const std::string& to) {
  // The count is checked at the end, so an empty or partly missing walk cannot pass silently.
  size_t compared = 0;
  for (const auto& item : fs::recursive_directory_iterator(from)) {
    if (item.is_symlink()) continue;
    const std::string relative = fs::relative(item.path(), from).string();
    const std::string copy = to + "/" + relative;
    ASSERT_TRUE(fs::exists(copy)) << relative;
    EXPECT_EQ(fs::is_directory(copy), item.is_directory()) << relative;
    ++compared;
    if (item.is_directory()) continue;
    // Only regular files reach this point, because folders leave the loop above.
    EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(item.path().string())) << relative;
    const struct stat original = StatOf(item.path().string());
    const struct stat restored = StatOf(copy);
    EXPECT_EQ(restored.st_mtim.tv_sec, original.st_mtim.tv_sec) << relative;
    // Sub-second parts are compared after truncation to 100 ns: 123456789 becomes 123456700, while
    // 500 and 0 stay unchanged.
    EXPECT_EQ(restored.st_mtim.tv_nsec, original.st_mtim.tv_nsec / 100 * 100) << relative;
    // Only the write bits (0222) are compared, because read-only is what the archive's attributes
    // carry.
    EXPECT_EQ(restored.st_mode & 0222, original.st_mode & 0222) << relative;
  }
  // Seven: a.txt, empty.bin, emptydir, sub, sub/data.bin, sub/deep and sub/deep/ro.txt; the link
  // is not counted.
  EXPECT_EQ(compared, 7u);
}

TEST(KvrRoundTripTest, AddTestExtractRestoresTheTree) {
  const struct {
    const char* name;
    Args addOptions;
    std::vector<const char*> wantFiles;
  } rows[] = {
      {"plain", {}, {"out.kvr"}},
      {"solid", {"--solid"}, {"out.kvr"}},
      {"three volumes", {"-m", "0", "--volume-size", "2k"}, {"out.kvr", "out.001", "out.002"}},
      {"method 1, solid", {"-m", "1", "--solid", "--dict", "32k"}, {"out.kvr"}},
      {"method 4 with filters", {"-m", "4", "--filter", "x86+delta:0,2"}, {"out.kvr"}},
      {"method 6, solid", {"-m", "6", "--solid", "--order", "4", "--mem", "2m"}, {"out.kvr"}},
      {"method 6, highest order", {"-m", "6", "--order", "64", "--mem", "1m"}, {"out.kvr"}},
      {"method 7, solid, large dictionary", {"-m", "7", "--solid", "--dict", "64m", "--level", "3"}, {"out.kvr"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    MakeTree(dir);
    Args add = {"a", "out.kvr", "src"};
    // The options for each row go after the archive name and the source.
    add.insert(add.end(), row.addOptions.begin(), row.addOptions.end());
    const KvrRun made = RunKvr(add, dir.Path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.err.find("skipping symbolic link"), std::string::npos) << made.err;
    for (const char* file : row.wantFiles) EXPECT_TRUE(fs::exists(dir / file)) << file;
    // out.003 must not exist, so the 2 KiB stored set has exactly the three files listed for it;
    // the other rows must make no volumes at all.
    EXPECT_FALSE(fs::exists(dir / "out.003"));

    const KvrRun tested = RunKvr({"t", "out.kvr"}, dir.Path());
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    // Four regular files: a.txt, empty.bin, data.bin and ro.txt; folders are not counted.
    EXPECT_NE(tested.out.find("4 file(s) tested: 4 ok, 0 failed"), std::string::npos) << tested.out;
    EXPECT_EQ(tested.err.find("no end block"), std::string::npos) << tested.err;

    const KvrRun extracted = RunKvr({"x", "out.kvr", "-o", "dest"}, dir.Path());
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    // An empty stderr means the extraction printed no warnings either.
    EXPECT_EQ(extracted.err, "");
    // Entry names keep the "src/" prefix given to `a`, so the copy lands in dest/src.
    ExpectSameTree(dir / "src", dir / "dest/src");
  }
}

// kvr closes every archive with an end block, so a copy cut right after a whole entry no longer
// passes for a complete archive (a warning and status 1: the format allows archives without one); one
// whose packed data runs past the end is damaged (exit 4); so is a set whose last volume is missing.
TEST(KvrTestTest, CutArchivesAreNoticed) {
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src"}, dir.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"a", "set.kvr", "src", "-m", "0", "--volume-size", "2k"}, dir.Path()).exitCode, 0);
  const std::string whole = ReadWholeFile(dir / "out.kvr");
  // The whole archive with its last seven bytes cut off ends exactly after the last entry; one
  // byte more cut off ends inside that entry's packed data.
  const size_t endBlockSize = 7;
  WriteWholeFile(dir / "boundary.kvr", whole.substr(0, whole.size() - endBlockSize));
  WriteWholeFile(dir / "inside.kvr", whole.substr(0, whole.size() - endBlockSize - 1));
  // With the last volume gone, testing fails as missing (exit 9), while listing the set only warns
  // that there is no end block (exit 1).
  fs::remove(dir / "set.002");
  const struct {
    const char* command;
    const char* archive;
    int wantExit;
    const char* wantErr;
  } rows[] = {
      {"t", "boundary.kvr", 1, "no end block"}, {"l", "boundary.kvr", 1, "no end block"},
      {"t", "inside.kvr", 4, "damaged"},        {"l", "inside.kvr", 4, "damaged"},
      {"t", "set.kvr", 9, "is missing"},        {"l", "set.kvr", 1, "no end block"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " " + row.archive);
    const KvrRun run = RunKvr({row.command, row.archive}, dir.Path());
    // Each row expects its own exit status and its own text on stderr.
    EXPECT_EQ(run.exitCode, row.wantExit) << run.err;
    EXPECT_NE(run.err.find(row.wantErr), std::string::npos) << run.err;
  }
}

TEST(KvrListTest, JsonDescribesEveryEntry) {
  TempDir dir;
  MakeTree(dir);
  // A stored 2 KiB set with a comment, so the listing must report the comment, multiVolume and a
  // split entry.
  const Args add = {"a", "set.kvr", "src", "-m", "0", "--volume-size", "2k", "--comment", "made for a test"};
  ASSERT_EQ(RunKvr(add, dir.Path()).exitCode, 0);
  const KvrRun listed = RunKvr({"l", "set.kvr", "--json"}, dir.Path());
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const nlohmann::json root = nlohmann::json::parse(listed.out);
  EXPECT_EQ(root["archive"], "set.kvr");
  EXPECT_EQ(root["comment"], "made for a test");
  EXPECT_EQ(root["solid"], false);
  EXPECT_EQ(root["multiVolume"], true);

  const struct {
    const char* name;
    uint64_t size;
    bool isDirectory;
  } want[] = {
      {"src/", 0, true},           {"src/a.txt", 6, false},        {"src/empty.bin", 0, false},
      {"src/emptydir/", 0, true},  {"src/sub/", 0, true},          {"src/sub/data.bin", 5000, false},
      {"src/sub/deep/", 0, true},  {"src/sub/deep/ro.txt", 9, false},
  };
  const nlohmann::json& entries = root["entries"];
  // Eight entries: the four folders, each with a trailing '/', and the four regular files, in the
  // order listed in `want`.
  ASSERT_EQ(entries.size(), std::size(want));
  for (size_t i = 0; i < entries.size(); ++i) {
    const nlohmann::json& entry = entries[i];
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(entry["name"], want[i].name);
    EXPECT_EQ(entry["size"], want[i].size);
    // Method 0 stores the data, so the packed size equals the size.
    EXPECT_EQ(entry["packedSize"], want[i].size);  // stored; a split entry's parts are summed
    EXPECT_EQ(entry["method"], 0);
    EXPECT_EQ(entry["isDirectory"], want[i].isDirectory);
    EXPECT_EQ(entry["encrypted"], false);
    // Attribute bit 0x10 is set exactly for folder entries.
    EXPECT_EQ((entry["attributes"].get<uint32_t>() & 0x10) != 0, want[i].isDirectory);
  }
  // data.bin starts in the first volume and goes on in the next: flag 0x0010.
  EXPECT_NE(entries[5]["flags"].get<uint32_t>() & 0x0010, 0u);
  // a.txt fits in the first volume, so its continuation flag stays clear.
  EXPECT_EQ(entries[1]["flags"].get<uint32_t>() & 0x0010, 0u);
  // The listed CRC must equal the CRC32 of the six bytes "hello\n" computed with the test's own
  // helper.
  EXPECT_EQ(entries[1]["crc"], UpdateCrc32(kCrcPreset, "hello\n", 6));
  EXPECT_EQ(entries[1]["modified"], "2019-07-04T08:34:56");  // local time, daylight saving
  EXPECT_EQ(entries[2]["modified"], "2021-01-15T03:00:00");
  // ro.txt (entry 7) carries read-only bit 0x01 because MakeTree set its mode to 0444.
  EXPECT_EQ(entries[7]["attributes"].get<uint32_t>() & 0x01, 1u);  // read-only

  const KvrRun table = RunKvr({"l", "set.kvr"}, dir.Path());
  EXPECT_EQ(table.exitCode, 0);
  // Without --json the listing is a text table with a comment line.
  EXPECT_NE(table.out.find("Comment: made for a test"), std::string::npos);
  EXPECT_NE(table.out.find(" src/sub/deep/ro.txt\n"), std::string::npos) << table.out;
  // The total is 6 + 0 + 5000 + 9 = 5015 bytes over the four files.
  EXPECT_NE(table.out.find("5015  4 file(s), 4 folder(s)"), std::string::npos) << table.out;
}

TEST(KvrListTest, ArchiveBehindAStubIsFound) {
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src"}, dir.Path()).exitCode, 0);
  // A self-extractor is a program with the archive appended.
  WriteWholeFile(dir / "setup.bin", std::string(60000, 'M') + ReadWholeFile(dir / "out.kvr"));
  const KvrRun listed = RunKvr({"l", "setup.bin", "--json"}, dir.Path());
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(nlohmann::json::parse(listed.out)["entries"].size(), 8u);
  const KvrRun extracted = RunKvr({"x", "setup.bin", "-o", "dest", "src/sub/*"}, dir.Path());
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(ReadWholeFile(dir / "dest/src/sub/data.bin"), Pattern(5000));
  EXPECT_FALSE(fs::exists(dir / "dest/src/a.txt"));
}

TEST(KvrAddTest, ContentsOfDotAndTheArchiveItselfLeftOut) {
  TempDir dir;
  MakeTree(dir);
  // The second run finds the archive of the first inside the folder it adds.
  for (const Args& add : {Args{"a", "self.kvr", "."}, Args{"a", "-f", "self.kvr", "."}}) {
    // The working folder is src, so "." is src itself.
    const KvrRun made = RunKvr(add, dir / "src");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const KvrRun listed = RunKvr({"l", "self.kvr", "--json"}, dir / "src");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const nlohmann::json root = nlohmann::json::parse(listed.out);
    std::vector<std::string> names;
    for (const auto& entry : root["entries"]) names.push_back(entry["name"]);
    // There is no entry for "." itself and none for self.kvr, and names have no leading "./".
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "empty.bin", "emptydir/", "sub/", "sub/data.bin",
                                                "sub/deep/", "sub/deep/ro.txt"}));
  }
}

TEST(KvrAddTest, PcmWaveFilesGetMethodFive) {
  TempDir dir;
  fs::create_directories(dir / "src");
  // A real stereo 16-bit PCM WAVE file of 20000 frames.
  const std::string tone = WaveFile(2, 16, 20000, SoundSource(Sound::Tone));
  WriteWholeFile(dir / "src/tone.wav", tone);
  // Only the name suggests a WAVE file, so it must not get method 5.
  WriteWholeFile(dir / "src/fake.wav", std::string(5000, 'f'));  // named like one, but not a WAVE file
  WriteWholeFile(dir / "src/text.txt", std::string(5000, 't'));
  const struct {
    Args options;
    int tone, fake, text;  // the methods each entry gets
  } rows[] = {
      {{"-m", "4"}, 5, 4, 4},
      {{"-m", "2", "--filter", "none"}, 2, 2, 2},
      {{"-m", "5"}, 5, 0, 0},
  };
  for (const auto& row : rows) {
    // options[1] is the method number of the row.
    SCOPED_TRACE(row.options[1]);
    // The archive from the previous row is removed first, because `a` refuses an existing archive
    // without -f.
    fs::remove(dir / "out.kvr");
    Args add = {"a", "out.kvr", "src"};
    add.insert(add.end(), row.options.begin(), row.options.end());
    ASSERT_EQ(RunKvr(add, dir.Path()).exitCode, 0);
    const KvrRun listed = RunKvr({"l", "out.kvr", "--json"}, dir.Path());
    const nlohmann::json root = nlohmann::json::parse(listed.out);
    std::map<std::string, int> methods;
    for (const nlohmann::json& entry : root["entries"])
      methods[entry["name"].get<std::string>()] = entry["method"].get<int>();
    EXPECT_EQ(methods["src/tone.wav"], row.tone);
    EXPECT_EQ(methods["src/fake.wav"], row.fake);
    EXPECT_EQ(methods["src/text.txt"], row.text);
    // Without a terminal, `x` keeps existing files and ends with status 1, so the old copy is
    // removed first.
    fs::remove_all(dir / "dest");
    ASSERT_EQ(RunKvr({"x", "out.kvr", "-o", "dest"}, dir.Path()).exitCode, 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary file.
    EXPECT_TRUE(ReadWholeFile(dir / "dest/src/tone.wav") == tone);
  }
}

TEST(KvrExtractTest, ExistingFilesWithoutATerminal) {
  const struct {
    const char* name;
    Args options;
    time_t existingTime;
    const char* wantContent;
    const char* wantMessage;
    int wantExit;
  } rows[] = {
      {"kept, with a warning", {}, 2000000000, "changed", "warning: kept '", 1},
      {"replaced with -y", {"-y"}, 2000000000, "hello\n", "", 0},
      {"kept with --no-overwrite", {"--no-overwrite"}, 2000000000, "changed", "", 0},
      {"freshen keeps a newer file", {"--freshen"}, 2000000000, "changed", "", 0},
      {"freshen replaces an older file", {"--freshen"}, 946684800, "hello\n", "", 0},
  };
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src"}, dir.Path()).exitCode, 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir / "dest");
    // A first extraction makes the folders; the file is then overwritten and given the row's time.
    ASSERT_EQ(RunKvr({"x", "out.kvr", "-o", "dest", "src/a.txt"}, dir.Path()).exitCode, 0);
    WriteWholeFile(dir / "dest/src/a.txt", "changed");
    SetModified(dir / "dest/src/a.txt", row.existingTime, 0);
    Args extract = {"x", "out.kvr", "-o", "dest", "src/a.txt"};
    extract.insert(extract.end(), row.options.begin(), row.options.end());
    const KvrRun run = RunKvr(extract, dir.Path());
    EXPECT_EQ(run.exitCode, row.wantExit) << run.err;
    // stderr is empty exactly when the run ends with status 0.
    EXPECT_EQ(run.err.empty(), row.wantExit == 0) << run.err;
    EXPECT_EQ(ReadWholeFile(dir / "dest/src/a.txt"), row.wantContent);
    // An empty wantMessage is found at position 0, so this check only matters for the rows that
    // name a message.
    EXPECT_NE(run.err.find(row.wantMessage), std::string::npos) << run.err;
  }
}

// What stands in the way on disk is named: the output path and the system's reason.
TEST(KvrExtractTest, FailuresNameThePathAndTheReason) {
  TempDir dir;
  MakeTree(dir);
  // Only two files go into the archive; the expected error for 'dest/a.txt' shows that a.txt is
  // extracted directly under the output folder.
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src/a.txt", "src/empty.bin"}, dir.Path()).exitCode, 0);
  // A folder stands where the file a.txt would be written, and -y asks to replace it.
  fs::create_directories(dir / "dest/a.txt");
  // A regular file named "file" stands where the output folder "file/sub" needs a folder.
  WriteWholeFile(dir / "file", "");
  const struct {
    const char* name;
    Args args;
    const char* wantErr;
  } rows[] = {
      {"a folder where a file goes", {"x", "out.kvr", "-o", "dest", "-y"}, "'dest/a.txt' exists and is not a regular file"},
      {"a file where a folder goes", {"x", "out.kvr", "-o", "file/sub"}, "'file' is not a folder"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const KvrRun run = RunKvr(row.args, dir.Path());
    // Both cases are failures on disk, with exit status 5.
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_NE(run.err.find(row.wantErr), std::string::npos) << run.err;
  }
}

TEST(KvrExtractTest, OverwritePromptOnATerminal) {
  const struct {
    const char* name;
    std::vector<std::string> answers;
    size_t wantPrompts;
    bool wantFirstReplaced;
    bool wantSecondReplaced;
    int wantExit;
  } rows[] = {
      {"yes to each", {"y", "y"}, 2, true, true, 0},
      {"no to each", {"n", "n"}, 2, false, false, 0},
      {"all", {"a"}, 1, true, true, 0},
      {"never", {"v"}, 1, false, false, 0},
      {"never as a word", {"never"}, 1, false, false, 0},
      {"cancel", {"c"}, 1, false, false, 9},
      {"unknown answers ask again", {"maybe", "n", "Y"}, 3, false, true, 0},
  };
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src"}, dir.Path()).exitCode, 0);
  const std::string original = Pattern(5000);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir / "dest");
    // A full extraction first, so both files exist before they are changed.
    ASSERT_EQ(RunKvr({"x", "out.kvr", "-o", "dest"}, dir.Path()).exitCode, 0);
    WriteWholeFile(dir / "dest/src/a.txt", "changed");
    WriteWholeFile(dir / "dest/src/sub/data.bin", "changed");
    const KvrRun run = RunKvrOnTerminal({"x", "out.kvr", "-o", "dest", "src/a.txt", "src/sub/data.bin"},
                                        dir.Path(), "[c]ancel: ", row.answers);
    EXPECT_EQ(run.exitCode, row.wantExit) << run.out;
    size_t prompts = 0;
    // Each "Replace '" in the output counts as one prompt; the search goes on one byte past each
    // match.
    for (size_t at = run.out.find("Replace '"); at != std::string::npos; at = run.out.find("Replace '", at + 1))
      ++prompts;
    EXPECT_EQ(prompts, row.wantPrompts) << run.out;
    EXPECT_EQ(ReadWholeFile(dir / "dest/src/a.txt"), row.wantFirstReplaced ? "hello\n" : "changed");
    EXPECT_EQ(ReadWholeFile(dir / "dest/src/sub/data.bin"), row.wantSecondReplaced ? original : "changed");
  }
}

TEST(KvrExtractTest, MissingVolumeWithoutATerminalCancels) {
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src", "-m", "0", "--volume-size", "2k"}, dir.Path()).exitCode, 0);
  // The set's last volume is moved away, so it cannot be found under its expected name.
  fs::rename(dir / "out.002", dir / "elsewhere.002");
  const KvrRun run = RunKvr({"x", "out.kvr", "-o", "dest"}, dir.Path());
  // Without a terminal, kvr cannot ask for the missing volume and cancels with status 9.
  EXPECT_EQ(run.exitCode, 9);
  EXPECT_NE(run.err.find("('out.002') is missing"), std::string::npos) << run.err;
  // a.txt lies wholly in the first volume, so it was extracted before the missing volume was
  // needed.
  EXPECT_TRUE(fs::exists(dir / "dest/src/a.txt"));
  EXPECT_FALSE(fs::exists(dir / "dest/src/sub/data.bin"));  // the part written so far is removed
}

TEST(KvrExtractTest, DamagedEntries) {
  RawArchive archive;
  archive.Main();
  archive.FileWithData({.name = "one.txt", .data = "first"});
  // Only the middle entry has a wrong CRC, so the rows can tell whether work goes on after it.
  archive.FileWithData({.name = "two.txt", .data = "second", .badCrc = true});
  archive.FileWithData({.name = "three.txt", .data = "third"});
  const struct {
    const char* name;
    Args args;
    std::vector<const char*> wantOut;
    std::vector<const char*> wantFiles;
    std::vector<const char*> wantMissing;
  } rows[] = {
      {"test goes through every entry",
       {"t", "bad.kvr"},
       {"ok      one.txt", "FAILED  two.txt: CRC error", "ok      three.txt", "2 ok, 1 failed"},
       {},
       {}},
      {"extraction stops and removes the broken file",
       {"x", "bad.kvr", "-o", "d"},
       {},
       {"d/one.txt"},
       {"d/two.txt", "d/three.txt"}},
      {"continue-on-errors keeps everything",
       {"x", "bad.kvr", "-o", "d", "--continue-on-errors"},
       {},
       {"d/one.txt", "d/two.txt", "d/three.txt"},
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // Each row gets a fresh folder, so files from one row cannot satisfy the next.
    WriteBytesFile(dir / "bad.kvr", archive.bytes);
    const KvrRun run = RunKvr(row.args, dir.Path());
    // Every row ends with status 4, the status for damaged data.
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_NE(run.err.find("CRC error"), std::string::npos) << run.err;
    for (const char* text : row.wantOut) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    for (const char* file : row.wantFiles) EXPECT_TRUE(fs::exists(dir / file)) << file;
    for (const char* file : row.wantMissing) EXPECT_FALSE(fs::exists(dir / file)) << file;
  }
}

TEST(KvrListTest, HostileNamesCannotDriveTheTerminal) {
  RawArchive archive;
  archive.Main();
  // The name holds an escape byte and a bell byte among printable text.
  archive.FileWithData({.name = "evil\x1b]0;title\x07name.txt", .data = "x"});
  archive.End();
  TempDir dir;
  WriteBytesFile(dir / "hostile.kvr", archive.bytes);
  const KvrRun table = RunKvr({"l", "hostile.kvr"}, dir.Path());
  EXPECT_EQ(table.exitCode, 0) << table.err;
  // The table output must hold no escape byte at all.
  EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
  // Each control byte is printed as '?'.
  EXPECT_NE(table.out.find("evil?]0;title?name.txt"), std::string::npos) << table.out;
  const KvrRun json = RunKvr({"l", "hostile.kvr", "--json"}, dir.Path());
  // The JSON listing keeps the exact name; JSON escaping carries the control bytes, and parsing
  // restores them.
  EXPECT_EQ(nlohmann::json::parse(json.out)["entries"][0]["name"], "evil\x1b]0;title\x07name.txt");
}

TEST(KvrCommandLineTest, FailuresExitWithTheirStatus) {
  const struct {
    const char* name;
    Args args;
    int wantExit;
    const char* wantErr;
  } rows[] = {
      {"no command", {}, 2, "subcommand"},
      {"unknown command", {"q", "out.kvr"}, 2, "kvr: "},
      {"unknown option", {"l", "out.kvr", "--bogus"}, 2, "--bogus"},
      {"missing archive", {"x", "nope.kvr"}, 5, "cannot open archive 'nope.kvr'"},
      {"archive is a folder", {"t", "src"}, 5, "is a folder"},
      {"not an archive", {"l", "plain.txt"}, 3, "not a KVR archive"},
      {"unknown method", {"a", "new.kvr", "src", "-m", "8"}, 2, "methods 0 to 7"},
      {"odd dictionary", {"a", "new.kvr", "src", "-m", "2", "--dict", "3m"}, 2, "power of two"},
      {"dictionary beyond methods 1-4", {"a", "new.kvr", "src", "-m", "4", "--dict", "16m"}, 2, "32k to 8m"},
      {"level out of range", {"a", "new.kvr", "src", "-m", "7", "--level", "10"}, 2, "--level"},
      {"bad filter", {"a", "new.kvr", "src", "-m", "2", "--filter", "delta:9,9"}, 2, "filter"},
      {"order too high", {"a", "new.kvr", "src", "-m", "6", "--order", "65"}, 2, "order 65"},
      {"model memory not in MiB", {"a", "new.kvr", "src", "-m", "6", "--mem", "1500k"}, 2, "model memory"},
      {"archive exists", {"a", "out.kvr", "src"}, 2, "use -f"},
      {"volume size zero", {"a", "new.kvr", "src", "--volume-size", "0"}, 2, "--volume-size"},
      {"missing source", {"a", "new.kvr", "src", "nothere"}, 5, "cannot read 'nothere': No such file"},
      {"dictionary of the stored method", {"a", "new.kvr", "src", "-m", "0", "--dict", "1m"}, 2,
       "--dict does not apply to method 0"},
      {"filter of the PPM method", {"a", "new.kvr", "src", "-m", "6", "--filter", "x86"}, 2, "--filter"},
      {"filter of the audio method", {"a", "new.kvr", "src", "-m", "5", "--filter", "none"}, 2, "--filter"},
      {"order of an LZ method", {"a", "new.kvr", "src", "--order", "8"}, 2, "--order does not apply to method 1"},
      {"model memory of method 7", {"a", "new.kvr", "src", "-m", "7", "--mem", "8m"}, 2, "--mem"},
      {"level of an LZ method", {"a", "new.kvr", "src", "-m", "2", "--level", "3"}, 2, "--level"},
      {"sfx options too", {"sfx", "new.kvr", "src", "-m", "0", "--filter", "x86"}, 2, "--filter"},
      {"-y with --no-overwrite", {"x", "out.kvr", "-y", "--no-overwrite"}, 2, "kvr: "},
      {"pattern matching nothing", {"x", "out.kvr", "-o", "xdest", "src/a.txt", "nothing*"}, 1,
       "no entry matches 'nothing*'"},
      {"listing pattern matching nothing", {"l", "out.kvr", "src/nothing.txt"}, 1,
       "no entry matches 'src/nothing.txt'"},
      {"directory password alone", {"x", "out.kvr", "--dir-password", kSecret}, 2, "needs the file password"},
      {"freshen with update", {"x", "out.kvr", "--freshen", "--update"}, 2, "kvr: "},
      {"password on a plain archive", {"x", "out.kvr", "-o", "pdest", "-p", kSecret}, 0, ""},
      {"help", {"--help"}, 0, ""},
  };
  TempDir dir;
  MakeTree(dir);
  // A file that is not an archive but long enough to be searched for one, so it gives "not a KVR
  // archive" (exit 3).
  WriteWholeFile(dir / "plain.txt", "this is not an archive, and it is long enough to be searched");
  // out.kvr must exist for the "archive exists" row and the extraction and listing rows.
  ASSERT_EQ(RunKvr({"a", "out.kvr", "src"}, dir.Path()).exitCode, 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const KvrRun run = RunKvr(row.args, dir.Path());
    EXPECT_EQ(run.exitCode, row.wantExit) << run.err;
    EXPECT_NE(run.err.find(row.wantErr), std::string::npos) << run.err;
    // No row may echo the password, on stdout or stderr.
    EXPECT_EQ((run.out + run.err).find(kSecret), std::string::npos);
    // No row, not even a refused one, may leave new.kvr behind.
    EXPECT_FALSE(fs::exists(dir / "new.kvr"));
  }
  // The help text lists the exit statuses the tests depend on.
  EXPECT_NE(RunKvr({"--help"}, dir.Path()).out.find("Exit status: 0 success; 1 done with warnings"),
            std::string::npos);
  // Exit status 1 for the pattern that matched nothing still extracted the entry that did match.
  EXPECT_TRUE(fs::exists(dir / "xdest/src/a.txt")) << "the pattern that matched still extracts";
}

}  // namespace
}  // namespace kvr::test

namespace kvr::test {
namespace {

// Starts kvr without a terminal and without waiting for it.
pid_t StartKvr(const Args& args, const std::string& folder) {
  // The parent gets the child's pid and must reap it itself, with WaitStatus or waitpid.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    // Status 125 tells that the child could not enter the folder, 126 below that the exec failed.
    if (::chdir(folder.c_str()) != 0) ::_exit(125);
    // stdin, stdout and stderr all go to /dev/null, and setsid above gives the child a new
    // session, so it has no terminal to prompt on.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(null, fd);
    std::vector<char*> argv{const_cast<char*>(KVR_TOOL_PATH)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // The argument list handed to execv must end with a null pointer.
    argv.push_back(nullptr);
    ::execv(KVR_TOOL_PATH, argv.data());
    ::_exit(126);
  }
  return pid;
}

// `kvr x` over an existing file that the entry would replace: whether the entry fails its checksum,
// the run is stopped by Ctrl-C (SIGINT) or the disk fills up, the old file is intact byte for byte.
TEST(KvrExtractTest, ExistingFileSurvivesAFailedEntry) {
  TempDir dir;
  RawArchive bad;
  bad.Main();
  // A bad CRC makes the extraction fail after kvr has started writing the replacement.
  bad.FileWithData({.name = "f", .data = "new contents", .badCrc = true});
  WriteBytesFile(dir / "bad.kvr", bad.bytes);
  RawArchive big;
  big.Main();
  // 32 MiB of one byte: large enough that an interrupt can land mid-write and that it cannot fit
  // on the 1 MiB disk below.
  big.FileWithData({.name = "f", .data = std::string(size_t(32) << 20, 'z')});
  WriteBytesFile(dir / "big.kvr", big.bytes);

  WriteOldFile(dir / "d");
  // -y asks to replace the file, yet the failed entry (exit 4) must not touch the old copy.
  EXPECT_EQ(RunKvr({"x", "bad.kvr", "-o", "d", "-y"}, dir.Path()).exitCode, 4);
  ExpectOldFileIntact(dir / "d");

  UntilCaughtWhileWriting(dir / "d", [&] {
    // Each attempt starts a fresh kvr over the same folder.
    const pid_t child = StartKvr({"x", "big.kvr", "-o", "d", "-y"}, dir.Path());
    const bool caught = InterruptWhileWriting(child, dir / "d", [&] { ::kill(child, SIGINT); });
    // The child is always reaped, even when the signal came too late to count.
    const int status = WaitStatus(child);
    // Returning false makes this attempt not count; once the signal lands while kvr writes, the
    // status must be 9 (cancelled).
    if (!caught) return false;
    EXPECT_EQ(status, 9);
    return true;
  });
  ExpectOldFileIntact(dir / "d");

  // A target that others may write to, inside a folder everyone may write to, is refused with a reason.
  fs::create_directories(dir / "shared/app");
  // 01777 makes the parent world-writable with the sticky bit; 0777 makes the target writable by
  // others.
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  ASSERT_EQ(::chmod((dir / "shared/app").c_str(), 0777), 0);
  const KvrRun refused = RunKvr({"x", "bad.kvr", "-o", "shared/app"}, dir.Path());
  EXPECT_EQ(refused.exitCode, 5);
  EXPECT_NE(refused.err.find("target folder refused"), std::string::npos) << refused.err;
  // Nothing is written into the refused folder.
  EXPECT_TRUE(fs::is_empty(dir / "shared/app"));

  const SmallDisk disk(dir / "small", size_t(1) << 20);
  // Without root there is no small tmpfs, so the disk-full part is skipped; everything above has
  // already run.
  if (!disk.Mounted()) GTEST_SKIP() << "a full disk needs root to mount a small tmpfs";
  WriteOldFile(dir / "small/d");
  // Status 6 is the one expected when the disk fills up.
  EXPECT_EQ(RunKvr({"x", "big.kvr", "-o", "small/d", "-y"}, dir.Path()).exitCode, 6);
  ExpectOldFileIntact(dir / "small/d");
}

// An archive path that is a FIFO nobody writes to blocks the open; one SIGTERM must still end kvr.
TEST(KvrExtractTest, StopRequestEndsABlockedOpen) {
  TempDir dir;
  // Opening a FIFO for reading waits until a writer appears, and none ever does here.
  ASSERT_EQ(::mkfifo((dir / "pipe.kvr").c_str(), 0600), 0);
  const pid_t child = StartKvr({"t", "pipe.kvr"}, dir.Path());
  // The pause gives kvr time to reach the blocking open before the signal.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool ended = false;
  // Polls with WNOHANG for up to 10 s instead of waiting forever on a child that may never end.
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ended = ::waitpid(child, nullptr, WNOHANG) == child;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  EXPECT_TRUE(ended) << "the first SIGTERM was swallowed";
}

// Ctrl-C while kvr packs a large file (on one thread and on several) ends the run at once as
// cancelled, with nothing of the archive left behind.
TEST(KvrAddTest, StopRequestCancelsWhilePacking) {
  TempDir dir;
  std::string text;
  // A fixed linear congruential sequence makes the same 24 MiB of text on every run.
  for (uint32_t x = 1; text.size() < (size_t(24) << 20);) {
    x = x * 1103515245u + 12345u;
    // Each word is "entry" and a number taken from the high bits of x; a newline follows when x is
    // a multiple of 7.
    text += "entry " + std::to_string(x >> 12) + (x % 7 == 0 ? "\n" : " ");
  }
  WriteBytesFile(dir / "big", text);
  // The same run on one thread and then on two (-j).
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(threads);
    // -f lets the second round start even if an archive from the first were still there.
    const pid_t child = StartKvr({"a", "-m", "7", "-j", threads, "-f", "out.kvr", "big"}, dir.Path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Once out.kvr appears, kvr has started writing; 200 ms more puts the signal in the middle of
    // packing.
    while (!fs::exists(dir / "out.kvr") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(child, SIGINT);
    EXPECT_EQ(WaitStatus(child), 9);
    // The cancelled run must end within 5 s of the signal.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
    // A cancelled run leaves no archive behind.
    EXPECT_FALSE(fs::exists(dir / "out.kvr"));
  }
}

}  // namespace
}  // namespace kvr::test
