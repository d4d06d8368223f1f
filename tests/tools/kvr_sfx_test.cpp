// `kvr sfx` as a user runs it: the self-extractors it builds (from files and from existing archives)
// carry the archive `kvr a` makes, open in the engine, and extract byte for byte when run without a
// user; the settings reach the record; settings without effect are warned about; refusals leave
// nothing behind; `kvr l` shows a self-extractor's settings. Also the settings file parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "archiver/sfx_builder.h"
#include "kvr/sfx_setting_fields.h"
#include "kvr_process.h"
#include "permission_tree.h"
#include "support/raw_archive.h"
#include "support/temp_dir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The English language file from the source tree. A self-extractor built without --lang carries
// these bytes in its payload.
const std::string kEnglishPath = KVR_SOURCE_DIR "/resources/lang/english.ini";

std::string Pattern(size_t size) {
  std::string data(size, '\0');
  // Byte i is (i*13 + i/241) & 0xFF, so the data does not repeat every 256 bytes. At i = 241 the
  // byte is (3133 + 1) & 0xFF = 62, not 61.
  for (size_t i = 0; i < size; ++i) data[i] = char((i * 13 + i / 241) & 0xFF);
  return data;
}

// src/ with a nested folder, an empty folder, an empty file and one file larger than 2 KiB (so that a
// 2 KiB volume set of it has several parts).
void MakeTree(const TempDir& dir) {
  // create_directories also makes src and src/sub. Together with the files below, src holds the
  // six items that ExpectSameTree counts.
  fs::create_directories(dir / "src/sub/deep");
  fs::create_directories(dir / "src/emptydir");
  WriteWholeFile(dir / "src/a.txt", "hello\n");
  WriteWholeFile(dir / "src/empty.bin", "");
  WriteWholeFile(dir / "src/sub/deep/data.bin", Pattern(5000));
}

// Walks the source tree and requires, for each item, the same kind of item at the same relative
// path under `to`, with identical bytes for files.
void ExpectSameTree(const std::string& from, const std::string& to) {
  size_t compared = 0;
  for (const auto& item : fs::recursive_directory_iterator(from)) {
    const std::string relative = fs::relative(item.path(), from).string();
    const std::string copy = to + "/" + relative;
    ASSERT_TRUE(fs::exists(copy)) << relative;
    EXPECT_EQ(fs::is_directory(copy), item.is_directory()) << relative;
    if (!item.is_directory()) {
      EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(item.path().string())) << relative;
    }
    ++compared;
  }
  // a.txt, empty.bin, emptydir, sub, sub/deep and data.bin make six. Any other count means
  // MakeTree and this check no longer agree.
  EXPECT_EQ(compared, 6u);
}

KvrRun RunSelfExtractor(const std::string& exe, const std::string& folder) {
  // Starts the self-extractor detached with KVRSFX_UI=none added to its environment, so it
  // extracts without asking anyone.
  return RunDetached(exe, {}, folder, {"KVRSFX_UI=none"});
}

// Reads an unsigned 32-bit little-endian value at `at`; the caller must keep at + 4 within the
// string.
uint32_t Le32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The payload of a self-extractor's bytes, found as the stub finds it.
struct Payload {
  // The language file bytes carried in the payload, and settingsAt, the offset of the settings
  // record that follows them.
  std::string language;
  size_t settingsAt = 0;
};

// The stub's code holds the magic too; the magic number sets the header apart.
Payload PayloadOf(const std::string& exe) {
  // The search starts 50000 bytes in. It passes over each 'KV5SFX' whose value at +6 is not
  // 110798, or whose 18 header bytes would run past the end. The language size is at +14, the
  // language text starts at +18, and the settings record follows it directly.
  size_t header = exe.find("KV5SFX", 50000);
  while (header != std::string::npos && (header + 18 > exe.size() || Le32(exe, header + 6) != 110798))
    header = exe.find("KV5SFX", header + 1);
  // If no header is found, the test fails and an empty Payload is returned.
  EXPECT_NE(header, std::string::npos);
  if (header == std::string::npos) return {};
  const size_t languageSize = Le32(exe, header + 14);
  return {exe.substr(header + 18, languageSize), header + 18 + languageSize};
}

TEST(KvrSfxTest, SelfExtractorsCarryTheArchiveAndExtractIt) {
  const struct {
    const char* name;
    Args packing;    // for `kvr a` and, unless fromArchive, `kvr sfx`
    const char* fromArchive;  // --archive ARCHIVE instead of src
  } rows[] = {
      {"from files", {}, nullptr},
      {"from files, solid, with a comment", {"--solid", "--comment", "made for a test"}, nullptr},
      {"from files, method 4", {"-m", "4", "--solid"}, nullptr},
      {"from an archive", {}, "ref.kvr"},
      {"from the archive inside another self-extractor", {"--solid"}, "inner.run"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    MakeTree(dir);
    // ref.kvr is packed with the row's options, so a self-extractor built from the same files with
    // the same options must end with exactly its bytes.
    Args add = {"a", "ref.kvr", "src"};
    add.insert(add.end(), row.packing.begin(), row.packing.end());
    ASSERT_EQ(RunKvr(add, dir.Path()).exitCode, 0);
    // inner.run carries ref.kvr; the last row takes the archive back out of it.
    ASSERT_EQ(RunKvr({"sfx", "inner.run", "--archive", "ref.kvr"}, dir.Path()).exitCode, 0);

    Args sfx = {"sfx", "setup.run", "--silent", "--folder", dir / "out"};
    // The packing options are not repeated with --archive, because the carried archive must come
    // through byte for byte, as checked below.
    if (row.fromArchive != nullptr) {
      sfx.insert(sfx.end(), {"--archive", row.fromArchive});
    } else {
      sfx.push_back("src");
      sfx.insert(sfx.end(), row.packing.begin(), row.packing.end());
    }
    const KvrRun made = RunKvr(sfx, dir.Path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // Stderr stays empty because none of these settings draws a warning.
    EXPECT_EQ(made.err, "");

    // Stub, payload with the built-in English text, then exactly the archive `kvr a` writes.
    const std::string exe = ReadWholeFile(dir / "setup.run");
    const std::string archive = ReadWholeFile(dir / "ref.kvr");
    ASSERT_GT(exe.size(), archive.size());
    // The tail of the self-extractor equals ref.kvr byte for byte in every row, including the one
    // taken from inner.run.
    EXPECT_TRUE(exe.compare(exe.size() - archive.size(), archive.size(), archive) == 0);
    EXPECT_TRUE(PayloadOf(exe).language == ReadWholeFile(kEnglishPath));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "setup.run").c_str(), &st), 0);
    // The owner-execute bit lets the test run the file below.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);

    // kvr opens the self-extractor as an archive. Testing finds the three files a.txt, empty.bin
    // and data.bin, and the listing shows the nested one.
    const KvrRun tested = RunKvr({"t", "setup.run"}, dir.Path());
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_NE(tested.out.find("3 file(s) tested: 3 ok, 0 failed"), std::string::npos) << tested.out;
    const KvrRun listed = RunKvr({"l", "setup.run"}, dir.Path());
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("src/sub/deep/data.bin"), std::string::npos) << listed.out;

    // --folder was dir/out and the entries keep their src/ prefix, so the tree appears at out/src.
    const KvrRun ran = RunSelfExtractor(dir / "setup.run", dir.Path());
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    ExpectSameTree(dir / "src", dir / "out/src");
  }
}

TEST(KvrSfxTest, SettingsFileAndFlagsReachTheRecord) {
  TempDir dir;
  MakeTree(dir);
  // The file has CRLF lines, a comment, a blank line, += on infoText, and ignoredD, a field the
  // command line below does not set.
  WriteWholeFile(dir / "settings.txt",
                 "# a comment\r\n"
                 "mode = 2\r\n"
                 "title = from the file\r\n"
                 "infoText = First line\r\n"
                 "infoText += Second line\r\n"
                 "silent = 1\r\n"
                 "\r\n"
                 "ignoredD=7\r\n");
  std::string language = ReadWholeFile(kEnglishPath);
  // Renames language entry 0 to a name of the same length, so the test can tell that the carried
  // language is the given file and not the built-in one.
  language.replace(language.find("0=English"), 9, "0=Testish");
  WriteWholeFile(dir / "testish.ini", language);
  // Flags are applied over the file: --title replaces the file's title and --no-silent cancels
  // silent = 1. Mode 2 and infoText keep the file's values.
  const KvrRun made = RunKvr({"sfx", "setup.run", "src", "--settings", "settings.txt", "--lang", "testish.ini",
                              "--title", "from the flag", "--info-style", "1", "--about", "about text", "--folder",
                              "%Temp%/demo", "--run", "sub\\go.sh|one two", "--run-external", "--overwrite", "--no-silent",
                              "--command", "cmd|params", "--ignored-a", "1", "--ignored-b", "2", "--ignored-text1",
                              "t1", "--ignored-text2", "t2", "--ignored-text3", "t3", "--ignored-c", "4294967295"},
                             dir.Path());
  ASSERT_EQ(made.exitCode, 0) << made.err;

  // The expected settings. Here --overwrite becomes overwriteOption 1, and += joins lines with a
  // newline.
  SfxSettings want;
  want.mode = 2;
  want.ignoredA = 1;
  want.ignoredB = 2;
  want.title = "from the flag";
  want.infoText = "First line\nSecond line";
  want.infoStyle = 1;
  want.aboutText = "about text";
  want.defaultFolder = "%Temp%/demo";
  want.runProgram = "sub\\go.sh|one two";
  want.overwriteOption = 1;
  want.silent = 0;
  want.ignoredText1 = "t1";
  want.command = "cmd|params";
  want.ignoredText2 = "t2";
  want.ignoredText3 = "t3";
  want.ignoredC = 4294967295u;
  want.ignoredD = 7;
  std::vector<uint8_t> record;
  WriteStatus status;
  ASSERT_EQ(SerializeSfxSettings(want, record, status), ERR_NONE);

  const std::string exe = ReadWholeFile(dir / "setup.run");
  const Payload payload = PayloadOf(exe);
  EXPECT_TRUE(payload.language == language);
  // The record comes right after the language text in the payload.
  EXPECT_EQ(exe.substr(payload.settingsAt, record.size()), std::string(record.begin(), record.end()));
  // Because the marker is at a fixed distance from settingsAt, a stored record longer than the
  // expected one would fail this check.
  EXPECT_EQ(exe.substr(payload.settingsAt + record.size() + 7, 5), "-kvr-");  // the archive follows
}

// A copy of `archive` whose main header (at offset 0) has `flag` set, its check value resealed.
std::string WithMainFlag(std::string archive, uint16_t flag) {
  // The main flags are the 16-bit little-endian value at offsets 3 and 4, and the flag is ORed
  // into them.
  const uint16_t flags = uint16_t(uint8_t(archive[3]) | uint8_t(archive[4]) << 8) | flag;
  archive[3] = char(flags & 0xFF);
  archive[4] = char(flags >> 8);
  // The header size is stored at offsets 5 and 6. The check value covers offset 2 to the header's
  // end, and its low 16 bits are stored at offsets 0 and 1. For a 25-byte header the CRC runs over
  // 23 bytes.
  const size_t size = uint8_t(archive[5]) | uint8_t(archive[6]) << 8;
  const uint32_t crc = CrcOf(std::string_view(archive).substr(2, size - 2));
  archive[0] = char(crc & 0xFF);
  archive[1] = char((crc >> 8) & 0xFF);
  return archive;
}

TEST(KvrSfxTest, RefusalsSayWhyAndLeaveNoOutput) {
  TempDir dir;
  MakeTree(dir);
  // ref.kvr is the archive every refusal must leave unchanged. set.kvr is stored and split into 2
  // KiB volumes, so data.bin alone spans several parts.
  ASSERT_EQ(RunKvr({"a", "ref.kvr", "src"}, dir.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"a", "set.kvr", "src", "-m", "0", "--volume-size", "2k"}, dir.Path()).exitCode, 0);
  // signed.kvr differs from ref.kvr only in main flag 0x2000 and the resealed check value; the
  // signed-archive row expects it to be refused as signed.
  WriteWholeFile(dir / "signed.kvr", WithMainFlag(ReadWholeFile(dir / "ref.kvr"), 0x2000));
  WriteWholeFile(dir / "notes.txt", "not an archive\n");
  // A language file the stub cannot load, followed by a settings file whose second line names an
  // unknown field.
  WriteWholeFile(dir / "bad.ini", "[description]\n0=Broken\n[data]\n0=Ok\n");
  WriteWholeFile(dir / "bad-settings.txt", "title = fine\ncolour = blue\n");
  // A comment line of a language file that holds a well-formed main header: the engine would take it
  // for the archive.
  std::string decoy = ReadWholeFile(dir / "ref.kvr").substr(0, 25);
  WriteWholeFile(dir / "decoy.ini", ReadWholeFile(kEnglishPath) + "\n; " + decoy + "\n");
  const struct {
    const char* name;
    Args args;
    int wantStatus;
    const char* wantError;
  } rows[] = {
      {"title over its cap", {"sfx", "out.run", "src", "--title", std::string(300, 't')}, 8,
       "kvr: the title text is longer than 255 bytes"},
      {"info text over its cap", {"sfx", "out.run", "src", "--info", std::string(4096, 'i')}, 8,
       "info text is longer than 4095 bytes"},
      {"missing stub", {"sfx", "out.run", "src", "--stub", "missing.bin"}, 5, "cannot open the stub 'missing.bin'"},
      {"language the stub cannot load", {"sfx", "out.run", "src", "--lang", "bad.ini"}, 8, "not a language file"},
      {"payload that reads as an archive", {"sfx", "out.run", "src", "--lang", "decoy.ini"}, 8,
       "the self-extractor would not find its archive"},
      {"unknown setting", {"sfx", "out.run", "src", "--settings", "bad-settings.txt"}, 2,
       "bad-settings.txt: line 2: unknown setting 'colour'"},
      {"number that is none", {"sfx", "out.run", "src", "--mode", "two"}, 2, "--mode: expected a number"},
      {"unavailable method", {"sfx", "out.run", "src", "-m", "8"}, 2, "method 8 is not available"},
      {"no source", {"sfx", "out.run"}, 2, "name either the files and folders"},
      {"files and an archive", {"sfx", "out.run", "src", "--archive", "ref.kvr"}, 2, "excludes"},
      {"not an archive", {"sfx", "out.run", "--archive", "notes.txt"}, 3, "not a KVR archive"},
      {"multi-volume archive", {"sfx", "out.run", "--archive", "set.kvr"}, 2, "volume of a multi-volume archive"},
      {"signed archive", {"sfx", "out.run", "--archive", "signed.kvr"}, 2, "is signed"},
      {"existing output", {"sfx", "ref.kvr", "src"}, 2, "'ref.kvr' exists already; use -f"},
      {"output is the source archive", {"sfx", "-f", "ref.kvr", "--archive", "ref.kvr"}, 2,
       "cannot replace the archive it is made from"},
  };
  // Kept to show that no refusal changes the source archive, including the -f row that names
  // ref.kvr as output.
  const std::string reference = ReadWholeFile(dir / "ref.kvr");
  for (const auto& row : rows) {
    const KvrRun run = RunKvr(row.args, dir.Path());
    // Statuses differ by kind: 8 for texts over their caps and for unusable language payloads, 5
    // for a stub that cannot be opened, 3 for a file that is no archive, and 2 for the other
    // requests.
    EXPECT_EQ(run.exitCode, row.wantStatus) << row.name << ": " << run.err;
    EXPECT_NE(run.err.find(row.wantError), std::string::npos) << row.name << ": " << run.err;
    // No row leaves out.run behind, whatever stage refused it.
    EXPECT_FALSE(fs::exists(dir / "out.run")) << row.name;
    EXPECT_EQ(ReadWholeFile(dir / "ref.kvr"), reference) << row.name;
  }
}

TEST(KvrSfxTest, SettingsWithoutEffectAreWarnedAbout) {
  TempDir dir;
  MakeTree(dir);
  // overwriteOption at its 32-bit maximum, which the warning reports as a negative number.
  WriteWholeFile(dir / "negative.txt", "overwriteOption = 4294967295\n");
  const struct {
    Args settings;
    const char* wantWarning;  // nullptr: none
  } rows[] = {
      {{"--overwrite", "--folder", "%temp%/x", "--info", "hi", "--info-style", "2"}, nullptr},
      {{"--silent", "--folder", "%Programs%/x"}, nullptr},
      {{"--mode", "2", "--command", "a|b", "--no-silent"}, nullptr},
      {{"--silent", "--no-overwrite"}, "--no-overwrite has no effect with --silent"},
      {{"--mode", "2", "--no-overwrite"}, "--no-overwrite has no effect in mode 2"},
      {{"--settings", "negative.txt"}, "overwriteOption 4294967295 reads as a negative number"},
      {{"--folder", "%Nowhere%\\app"}, "starts with %Nowhere%, which is no placeholder the self-extractor knows"},
      {{"--mode", "2", "--folder", "%Temp%/app"}, "placeholder %Temp% is resolved only in mode 0"},
      {{"--mode", "3"}, "--mode 3 is neither 0 nor 2"},
      {{"--info", "hi", "--info-style", "5"}, "--info-style 5 is not 0, 1 or 2"},
      {{"--info-style", "1"}, "--info-style has no effect without --info"},
      {{"--silent", "--info", "hi"}, "--info has no effect on a silent self-extractor"},
      {{"--command", "a|b"}, "--command is used only in mode 2"},
  };
  for (const auto& row : rows) {
    // The first two settings name the row in failure messages.
    const std::string name = row.settings[0] + " " + row.settings[1];
    Args args = {"sfx", "-f", "out.run", "src"};
    args.insert(args.end(), row.settings.begin(), row.settings.end());
    const KvrRun run = RunKvr(args, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    EXPECT_TRUE(fs::exists(dir / "out.run")) << name;
    // Each warning row still succeeds and writes out.run. Stderr must start with 'kvr: warning: '
    // and hold exactly one line.
    const std::string want = row.wantWarning == nullptr ? "" : "kvr: warning: ";
    EXPECT_EQ(run.err.substr(0, want.size()), want) << name;
    if (row.wantWarning != nullptr) {
      EXPECT_NE(run.err.find(row.wantWarning), std::string::npos) << name << ": " << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << name << ": " << run.err;
    } else {
      // Rows that expect no warning must leave stderr empty.
      EXPECT_EQ(run.err, "") << name;
    }
  }
}

// The run-after program must be one of the packed files, named as the self-extractor looks it up.
TEST(KvrSfxTest, RunProgramMustBePackedUnlessExternal) {
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(RunKvr({"a", "ref.kvr", "src"}, dir.Path()).exitCode, 0);
  // Accepted names match a packed file once backslashes are read as slashes and './' and '//' are
  // collapsed, with '|' starting the parameters. Refused: a name that is not packed, '..', a
  // directory, different case, a name without its src/ prefix, and --run in mode 2, unless
  // --run-external is given.
  const struct {
    Args args;
    bool accepted;
  } rows[] = {
      {{"src", "--run", "src\\sub\\deep\\data.bin|-x y"}, true},
      {{"src", "--run", "./src/sub//deep/data.bin"}, true},
      {{"--archive", "ref.kvr", "--run", "src/a.txt"}, true},
      {{"src", "--run", "/usr/bin/env|true", "--run-external"}, true},
      {{"src", "--run", "setup.sh"}, false},
      {{"src", "--run", "src/sub"}, false},
      {{"src", "--run", "src/../src/a.txt"}, false},
      {{"src", "--run", "SRC/a.txt"}, false},
      {{"src", "--mode", "2", "--run", "src/a.txt|-x"}, false},
      {{"--archive", "ref.kvr", "--run", "a.txt"}, false},
  };
  for (const auto& row : rows) {
    // The first and third arguments name the row in failure messages.
    const std::string name = row.args[0] + " " + row.args[2];
    Args args = {"sfx", "out.run"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const KvrRun run = RunKvr(args, dir.Path());
    EXPECT_EQ(run.exitCode, row.accepted ? 0 : 2) << name << ": " << run.err;
    EXPECT_EQ(fs::exists(dir / "out.run"), row.accepted) << name;
    if (!row.accepted) {
      // Each refusal points to --run-external, the flag that lifts the check.
      EXPECT_NE(run.err.find("--run-external"), std::string::npos) << name << ": " << run.err;
    }
    // Removing out.run lets the next row be judged by whether the file exists, without needing -f.
    fs::remove(dir / "out.run");
  }
}

TEST(KvrSfxTest, ListingShowsTheSelfExtractorsSettings) {
  TempDir dir;
  MakeTree(dir);
  ASSERT_EQ(RunKvr({"a", "ref.kvr", "src"}, dir.Path()).exitCode, 0);
  ASSERT_EQ(RunKvr({"sfx", "setup.run", "src", "--title", "Demo setup", "--folder", "%Temp%\\demo", "--run",
                    "src\\a.txt|-v", "--silent"},
                   dir.Path())
                .exitCode,
            0);

  const KvrRun table = RunKvr({"l", "setup.run"}, dir.Path());
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // Position of the entry table; each settings line must appear before it.
  const size_t entries = table.out.find("src/sub/deep/data.bin");
  for (const char* line : {"Title:      Demo setup\n", "Folder:     %Temp%\\demo\n", "Runs after: src\\a.txt|-v\n",
                           "Silent:     yes\n"}) {
    const size_t at = table.out.find(line);
    EXPECT_NE(at, std::string::npos) << line << table.out;
    EXPECT_LT(at, entries) << line;
  }

  const KvrRun json = RunKvr({"l", "--json", "setup.run"}, dir.Path());
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  // The JSON listing puts the settings under selfExtractor, with silent as a boolean.
  EXPECT_EQ(parsed["selfExtractor"],
            nlohmann::json({{"title", "Demo setup"}, {"folder", "%Temp%\\demo"}, {"runAfter", "src\\a.txt|-v"},
                            {"silent", true}}));

  // A plain archive, and the same archive carried by a self-extractor with default settings.
  const KvrRun plain = RunKvr({"l", "--json", "ref.kvr"}, dir.Path());
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("selfExtractor"));
  // The self-extractor's JSON entries match those of the plain archive packed from the same tree.
  EXPECT_EQ(parsed["entries"], nlohmann::json::parse(plain.out)["entries"]);
  // The plain text listing of ref.kvr has no self-extractor section.
  EXPECT_EQ(RunKvr({"l", "ref.kvr"}, dir.Path()).out.find("Self-extractor"), std::string::npos);
  ASSERT_EQ(RunKvr({"sfx", "plain.run", "--archive", "ref.kvr"}, dir.Path()).exitCode, 0);
  const KvrRun defaults = RunKvr({"l", "--json", "plain.run"}, dir.Path());
  // A self-extractor built from ref.kvr with no settings reports empty texts and silent false.
  EXPECT_EQ(nlohmann::json::parse(defaults.out)["selfExtractor"],
            nlohmann::json({{"title", ""}, {"folder", ""}, {"runAfter", ""}, {"silent", false}}));
}

TEST(SettingsTextTest, LinesAndRefusals) {
  const struct {
    const char* name;
    std::string text;
    std::function<void(SfxSettings&)> want;  // applied to default settings
    const char* wantError;                   // nullptr: accepted
  } rows[] = {
      {"blanks trimmed, comments and empty lines skipped", "\xEF\xBB\xBF; comment\n\n  title\t=  A B  \r\n# x=y\n",
       [](SfxSettings& s) { s.title = "A B"; }, nullptr},
      {"later lines win; an empty value clears", "title = one\ntitle = two\naboutText = x\naboutText =\n",
       [](SfxSettings& s) { s.title = "two"; }, nullptr},
      {"+= adds lines, also to an empty text", "infoText += a\ninfoText += b\n",
       [](SfxSettings& s) { s.infoText = "a\nb"; }, nullptr},
      {"'=' inside a value and backslashes stay", "runProgram = bin\\x.sh|a=b\n",
       [](SfxSettings& s) { s.runProgram = "bin\\x.sh|a=b"; }, nullptr},
      {"numbers to their limit", "mode = 4294967295\nsilent=1\n",
       [](SfxSettings& s) {
         s.mode = 4294967295u;
         s.silent = 1;
       },
       nullptr},
      {"number too large", "mode = 4294967296\n", nullptr, "line 1: expected a number from 0 to 4294967295"},
      {"negative number", "infoStyle = -1\n", nullptr, "line 1: expected a number"},
      {"+= on a number", "mode += 1\n", nullptr, "line 1: '+=' adds a line to a text"},
      {"no equals sign", "\ntitle\n", nullptr, "line 2: expected name = value"},
      {"flag name instead of field name", "info = x\n", nullptr, "line 1: unknown setting 'info'"},
  };
  for (const auto& row : rows) {
    SfxSettings settings;
    const std::optional<std::string> error = tool::ApplySettingsText(settings, row.text);
    if (row.wantError != nullptr) {
      ASSERT_TRUE(error.has_value()) << row.name;
      // A result of 0 from find requires the message to start with the expected text, not just
      // contain it.
      EXPECT_EQ(error->find(row.wantError), 0u) << row.name << ": " << *error;
      continue;
    }
    ASSERT_FALSE(error.has_value()) << row.name << ": " << *error;
    SfxSettings want;
    row.want(want);
    // The two settings are compared through their serialized records, so a field that gets no
    // stored value here also goes unchecked.
    std::vector<uint8_t> got, expected;
    WriteStatus status;
    SerializeSfxSettings(settings, got, status);
    SerializeSfxSettings(want, expected, status);
    EXPECT_EQ(got, expected) << row.name;
  }
}

// The self-extractor restores the permission bits `kvr sfx` stored, under its own umask.
TEST(KvrSfxTest, SelfExtractorRestoresPermissions) {
  TempDir dir;
  MakePermissionTree(dir);
  // The tree from MakePermissionTree is packed with method 3 into a silent self-extractor.
  const KvrRun made = RunKvr({"sfx", "setup.run", "--silent", "--folder", dir / "out", "src", "-m", "3"}, dir.Path());
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The umask is set before the self-extractor starts, and ExpectPermissions is given the same 027
  // mask.
  ScopedUmask mask(027);
  const KvrRun ran = RunSelfExtractor(dir / "setup.run", dir.Path());
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  ExpectPermissions(dir / "out", 027);
}

}  // namespace
}  // namespace kvr::test
