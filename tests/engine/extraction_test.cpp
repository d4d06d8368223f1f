// Extraction runs on hand-built archives: files, folders, names, times, overwrite decisions, damaged
// data and the error each case must end with.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine_fixture.h"
#include "platform/file_time.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

TEST_F(EngineTest, ExtractsFilesFoldersAndEmptyFilesWithTimes) {
  RawArchive raw;
  raw.Main();
  raw.Directory("docs");
  raw.FileWithData({.name = "docs\\a.txt", .data = "alpha"});
  raw.FileWithData({.name = "empty", .data = ""});
  // The attribute value 0x21 must come out as a file with no write permission bits, which is
  // checked below.
  raw.FileWithData({.name = "ro.txt", .data = "read only", .attributes = 0x21});
  raw.End();
  ASSERT_EQ(Extract(Archive(raw)), ERR_NONE);

  EXPECT_TRUE(fs::is_directory(Out("docs")));
  EXPECT_EQ(ReadWholeFile(Out("docs/a.txt")), "alpha");
  EXPECT_TRUE(fs::exists(Out("empty")));
  EXPECT_EQ(fs::file_size(Out("empty")), 0u);
  struct stat st;
  ASSERT_EQ(::stat(Out("docs/a.txt").c_str(), &st), 0);
  FileTime expected = 0;
  // The mtime must equal this packed DOS value converted to UTC. Only whole seconds are compared,
  // because the nanoseconds passed in are 0.
  ASSERT_TRUE(DosToUtc(DosDateTime::FromPacked(0x346D7220), expected));
  EXPECT_EQ(UnixToFileTime(st.st_mtim.tv_sec, 0), expected);
  ASSERT_EQ(::stat(Out("ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // Start names carry a leading backslash, and a folder also carries a trailing one.
  EXPECT_EQ(recorder.started, (std::vector<std::string>{"\\docs\\", "\\docs\\a.txt", "\\empty", "\\ro.txt"}));
  ASSERT_EQ(recorder.done.size(), 4u);
  // The run total is the sum of the data sizes: "alpha" gives 5 and "read only" gives 9. The
  // folder and the empty file add 0.
  EXPECT_EQ(recorder.runTotal, 5u + 9u);
  EXPECT_EQ(recorder.runKind, kRunKindExtract);
}

TEST_F(EngineTest, NamesAreNormalized) {
  RawArchive raw;
  raw.Main();
  raw.Directory("a/b");
  // No end block is written, and extraction must still succeed. The drive prefix and the leading
  // slash are dropped from the output paths.
  raw.FileWithData({.name = "C:\\x\\y.txt", .data = "y"});
  raw.FileWithData({.name = "/abs/z.txt", .data = "z"});
  const std::string archive = Archive(raw);
  ASSERT_EQ(Extract(archive), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("x/y.txt")), "y");
  EXPECT_EQ(ReadWholeFile(Out("abs/z.txt")), "z");
  // This entry is appended after the first archive was written; `Archive` then rewrites `test.kvr`
  // with all four entries.
  raw.FileWithData({.name = std::string(300, 'n'), .data = "long"});
  std::vector<FileEntry> entries;
  ASSERT_EQ(List(Archive(raw), entries), ERR_NONE);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "a\\b\\");
  EXPECT_EQ(entries[1].name, "x\\y.txt");
  // The listing drops the drive prefix from "C:" but keeps the leading backslash of "/abs", with
  // slashes turned into backslashes.
  EXPECT_EQ(entries[2].name, "\\abs\\z.txt");
  // A stored name of 300 characters is listed at 270.
  EXPECT_EQ(entries[3].name.size(), 270u);
}

TEST_F(EngineTest, HostileNamesWriteNothingOutsideTheTarget) {
  // Each name tries to climb out of the target through "..", either at the start, after folders,
  // after a leading separator, with forward slashes, or alone.
  const char* names[] = {"..\\evil", "a\\..\\..\\evil", "\\..\\evil", "a/../../evil", "..", "ok\\..\\..\\evil"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    fs::create_directories(dir / "out/inner");
    SetText(options.targetFolder, dir / "out/inner");
    RawArchive raw;
    raw.Main();
    raw.FileWithData({.name = name, .data = "x"});
    raw.FileWithData({.name = "good.txt", .data = "g"});
    recorder = Recorder{};
    // The hostile entry comes first and stops the run, so only it is reported and `good.txt` is
    // never reached.
    EXPECT_EQ(Extract(Archive(raw)), ERR_BAD_DATA);
    EXPECT_FALSE(fs::exists(dir / "out/evil"));
    EXPECT_FALSE(fs::exists(dir / "evil"));
    ASSERT_EQ(recorder.done.size(), 1u);
    EXPECT_EQ(recorder.done[0].result, ERR_BAD_DATA);
    // With continueOnErrors the refused entry is reported and the run goes on.
    options.continueOnErrors = 1;
    recorder = Recorder{};
    // This re-extracts the same `test.kvr` without rebuilding it. Skipping the refused entry lets
    // `good.txt` through, and the run ends with `ERR_NONE`.
    EXPECT_EQ(Extract(dir / "test.kvr"), ERR_NONE);
    EXPECT_EQ(ReadWholeFile(dir / "out/inner/good.txt"), "g");
    options.continueOnErrors = 0;
    fs::remove_all(dir / "out");
  }
}

TEST_F(EngineTest, SymbolicLinkInsideTargetIsNotFollowed) {
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "elsewhere");
  // A folder link already sits inside the target, so writing `link/f.txt` would land in
  // `elsewhere`.
  fs::create_directory_symlink(dir / "elsewhere", dir / "out/link");
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "link\\f.txt", .data = "x"});
  EXPECT_EQ(Extract(Archive(raw)), ERR_BAD_DATA);
  EXPECT_FALSE(fs::exists(dir / "elsewhere/f.txt"));
}

TEST_F(EngineTest, LinkInPlaceOfTheFileIsNotWrittenThrough) {
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "elsewhere");
  WriteWholeFile(dir / "elsewhere/f.txt", "k");
  fs::create_symlink(dir / "elsewhere/f.txt", dir / "out/f.txt");
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "f.txt", .data = "x"});
  // Even with prompts turned off, the link standing in place of `f.txt` is refused, and the file
  // it points to keeps "k".
  options.overwriteWithoutPrompt = 1;
  EXPECT_EQ(Extract(Archive(raw)), ERR_BAD_DATA);
  EXPECT_EQ(ReadWholeFile(dir / "elsewhere/f.txt"), "k");
  ASSERT_EQ(recorder.done.size(), 1u);
  EXPECT_EQ(recorder.done[0].result, ERR_BAD_DATA);
}

TEST_F(EngineTest, DamagedArchivesFailWithTheirCode) {
  struct Case {
    const char* what;
    std::function<void(RawArchive&)> build;
    ErrorCode want;
  };
  const Case cases[] = {
      {"bad header CRC",
       [](RawArchive& r) {
         r.Main();
         // Uses a 'D' block of 30 zero bytes whose header CRC is spoiled on purpose.
         r.Block('D', 0, std::vector<uint8_t>(30, 0), /*corruptCrc=*/true);
       },
       ERR_BAD_DATA},
      {"header size below 7",
       [](RawArchive& r) {
         r.Main();
         r.FileWithData({.name = "z", .data = "1"});
         // Appends seven raw bytes after a good entry, forming a header whose size is below seven
         // as the case name states.
         r.Data(std::string("\0\0D\0\0\x05\0", 7));
       },
       ERR_BAD_DATA},
      {"short read inside a block",
       [](RawArchive& r) {
         r.Main();
         r.FileWithData({.name = "z", .data = "1"});
         r.File({.name = "a", .data = "2"});
         // Cutting three bytes from the end leaves the second file header short.
         r.bytes.resize(r.bytes.size() - 3);
       },
       ERR_BAD_DATA},
      {"oversized comment",
       [](RawArchive& r) {
         r.Main();
         // Flag 0x0020 makes the file header announce a following comment block, the same pattern
         // `EncryptedDirectory` uses.
         r.File({.name = "a", .data = "1", .flags = 0x0020});
         r.Comment(std::string(9000, 'c'));
         r.Data("1");
       },
       ERR_BAD_DATA},
      {"comment announced, other block found",
       [](RawArchive& r) {
         r.Main();
         r.File({.name = "a", .data = "1", .flags = 0x0020});
         // An end block stands where the announced comment should be.
         r.End();
       },
       ERR_BAD_DATA},
      {"truncated stored entry",
       [](RawArchive& r) {
         r.Main();
         r.File({.name = "a", .data = "0123456789"});
         // The header claims 10 data bytes, but only 5 follow before the file ends.
         r.Data("01234");
       },
       ERR_BAD_DATA},
      {"data CRC mismatch",
       [](RawArchive& r) {
         r.Main();
         r.FileWithData({.name = "a", .data = "payload", .badCrc = true});
       },
       ERR_CRC},
      {"method 9", [](RawArchive& r) { r.Main(); r.FileWithData({.name = "a", .data = "1", .method = 9}); },
       ERR_UNKNOWN_METHOD},
      {"method 6 with a one-byte stream",
       [](RawArchive& r) { r.Main(); r.FileWithData({.name = "a", .data = "1", .method = 6}); },
       ERR_CRC},
      {"method 5 with a one-byte stream",
       [](RawArchive& r) { r.Main(); r.FileWithData({.name = "a", .data = "1", .method = 5}); },
       ERR_CRC},
      {"version 21", [](RawArchive& r) { r.Main(); r.FileWithData({.name = "a", .data = "1", .versionNeeded = 21}); },
       ERR_UNSUPPORTED},
      {"continued entry outside a volume set",
       [](RawArchive& r) {
         r.Main();
         r.FileWithData({.name = "z", .data = "1"});
         // Flag 0x0008 marks the entry as continued, yet the main header does not set up a volume
         // set.
         r.FileWithData({.name = "a", .data = "1", .flags = 0x0008});
       },
       ERR_CONTINUED_ENTRY},
      {"encrypted entry, password prompt refused",
       [](RawArchive& r) { r.Main(); r.FileWithData({.name = "a", .data = "1", .flags = 0x0002}); },
       ERR_CANCELLED},
      {"no main header", [](RawArchive& r) { r.Data("just some bytes, long enough to be searched"); },
       ERR_NOT_ARCHIVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawArchive raw;
    c.build(raw);
    recorder = Recorder{};
    EXPECT_EQ(Extract(Archive(raw)), c.want);
    // The entry in each case is named "a", so no case may leave a partial output file behind.
    EXPECT_FALSE(fs::exists(Out("a"))) << "a broken file was left behind";
    fs::remove_all(dir / "out");
  }
}

// Packed data that would run past the end of the file: the entries behind it cannot be found, so the
// archive is damaged for listing, testing and extraction alike (not a short, "ok" last entry).
TEST_F(EngineTest, PackedSizeBeyondTheEndOfTheFileIsDamage) {
  struct Case {
    const char* what;
    test::RawFile file;
  } cases[] = {
      {"stored entry claiming 0x7fffffffffff bytes while holding 600",
       {.name = "a", .data = std::string(600, 's'), .flags = 0x0080, .packedSize = 0x7fffffffffffull}},
      {"LZ entry one byte longer than the file", {.name = "a", .data = std::string(40, 'l'), .method = 1, .packedSize = 41}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawArchive raw;
    raw.Main();
    raw.FileWithData(c.file);
    const std::string archive = Archive(raw);
    std::vector<FileEntry> entries;
    // Listing, testing and extracting must all report the same damage.
    EXPECT_EQ(List(archive, entries), ERR_BAD_DATA);
    EXPECT_EQ(Test(archive), ERR_BAD_DATA);
    EXPECT_EQ(Extract(archive), ERR_BAD_DATA);
    EXPECT_FALSE(fs::exists(Out("a")));
  }
}

TEST_F(EngineTest, ContinueOnErrorsKeepsBrokenFileAndGoesOn) {
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "bad", .data = "payload", .badCrc = true});
  raw.FileWithData({.name = "good", .data = "fine"});
  options.continueOnErrors = 1;
  // The file that fails its CRC is still written with its data and reported with `ERR_CRC`. The
  // run then goes on, so the overall result stays `ERR_NONE`.
  EXPECT_EQ(Extract(Archive(raw)), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("bad")), "payload");
  EXPECT_EQ(ReadWholeFile(Out("good")), "fine");
  ASSERT_EQ(recorder.done.size(), 2u);
  EXPECT_EQ(recorder.done[0].result, ERR_CRC);
}

TEST_F(EngineTest, ShortWriteStopsTheRunEvenWhenErrorsAreSkipped) {
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "big", .data = std::string(100000, 'b')});
  raw.FileWithData({.name = "next", .data = "n"});
  const std::string archive = Archive(raw);
  // A file size limit makes the write come up short, as a full disk would.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // A limit of 50000 bytes is below the 100000 bytes of "big", so the write fails partway.
  small.rlim_cur = 50000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  options.continueOnErrors = 1;
  const ErrorCode result = Extract(archive);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result, ERR_WRITE);
  // A write failure ends the run even with `continueOnErrors`, so "next" is never created.
  EXPECT_FALSE(fs::exists(Out("next")));
}

// A window the machine cannot give is a memory failure, not damage: the data CRC that fails
// afterwards must not turn it into a CRC error.
TEST_F(EngineTest, WindowThatCannotBeAllocatedIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
#endif
  constexpr uint16_t kLargestWindowFlags = 0x0F00;  // dictionary code 15: 1 GiB
  // The limit is 768 << 20 bytes, which is 768 MiB and below the 1 GiB window, so allocating the
  // window must fail.
  constexpr rlim_t kAddressSpaceLimit = rlim_t(768) << 20;
  for (uint8_t method : {1, 7}) {
    SCOPED_TRACE(int(method));
    RawArchive raw;
    raw.Main();
    // Only 64 bytes are stored for 4096 unpacked, so any decoding that went ahead would also fail
    // its CRC. The test requires the memory failure to win over that.
    raw.FileWithData({.name = "big", .data = std::string(64, 'x'), .flags = kLargestWindowFlags, .method = method,
                      .unpackedSize = 4096});
    const std::string archive = Archive(raw);
    // The limit is set inside the death-test child, so the test process keeps its address space.
    // The child exits with 1 only when `Extract` returned `ERR_NO_MEMORY`, and `_Exit` skips
    // destructors and atexit handlers.
    EXPECT_EXIT(
        {
          struct rlimit limit;
          limit.rlim_cur = limit.rlim_max = kAddressSpaceLimit;
          ::setrlimit(RLIMIT_AS, &limit);
          std::_Exit(int(Extract(archive) == ERR_NO_MEMORY));
        },
        testing::ExitedWithCode(1), "");
  }
}

TEST_F(EngineTest, CancellingCallbacksStopTheRun) {
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "a", .data = "1"});
  raw.FileWithData({.name = "b", .data = "2"});
  const std::string archive = Archive(raw);
  // Progress is refused during the first entry, yet that entry is still reported once.
  recorder.progressAnswer = 2;
  EXPECT_EQ(Extract(archive), ERR_CANCELLED);
  EXPECT_EQ(recorder.done.size(), 1u);
  recorder = Recorder{};
  // Refusing after the report of "a" stops the run before "b" is written.
  recorder.entryDoneAnswer = 0;
  EXPECT_EQ(Extract(archive), ERR_CANCELLED);
  EXPECT_FALSE(fs::exists(Out("b")));
}

TEST_F(EngineTest, OverwriteAnswersAndModes) {
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "a", .data = "new-a"});
  raw.FileWithData({.name = "b", .data = "new-b"});
  raw.FileWithData({.name = "c", .data = "new-c"});
  const std::string archive = Archive(raw);
  fs::create_directories(dir / "out");
  WriteWholeFile(Out("a"), "old-a");
  WriteWholeFile(Out("b"), "old-b");

  // Only "a" and "b" exist on disk, so two prompts are asked: "a" is skipped, "b" is replaced, and
  // "c" is written without a prompt.
  recorder.overwriteAnswers = {kOverwriteSkip, kOverwriteReplace};
  EXPECT_EQ(Extract(archive), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("a")), "old-a");
  EXPECT_EQ(ReadWholeFile(Out("b")), "new-b");
  EXPECT_EQ(recorder.overwriteAsked.size(), 2u);

  recorder = Recorder{};
  // Cancelling at the first prompt ends the run and leaves "a" as it was.
  recorder.overwriteAnswers = {kOverwriteCancel};
  EXPECT_EQ(Extract(archive), ERR_CANCELLED);
  EXPECT_EQ(ReadWholeFile(Out("a")), "old-a");

  // Freshen: only existing older files; "a" on disk is newer than 2006, "c" gets removed first.
  fs::remove(Out("c"));
  recorder = Recorder{};
  options.overwriteMode = kOverwriteFreshen;
  EXPECT_EQ(Extract(archive), ERR_NONE);
  EXPECT_FALSE(fs::exists(Out("c")));
  EXPECT_EQ(ReadWholeFile(Out("a")), "old-a");
  // An existing file older than the entry is replaced.
  fs::last_write_time(Out("a"), fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30));
  EXPECT_EQ(Extract(archive), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("a")), "new-a");
  // Update: new files are created too.
  options.overwriteMode = kOverwriteUpdate;
  // In update mode the missing "c" is created, in contrast to freshen mode above.
  EXPECT_EQ(Extract(archive), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("c")), "new-c");
}

// A test run writes nothing and reports no folder entries. The reported name has no leading
// backslash, unlike the names passed to `OnEntryStart`.
TEST_F(EngineTest, TestRunWritesNothingAndSkipsFolders) {
  RawArchive raw;
  raw.Main();
  raw.Directory("d");
  raw.FileWithData({.name = "d\\a", .data = "1"});
  EXPECT_EQ(Test(Archive(raw)), ERR_NONE);
  EXPECT_FALSE(fs::exists(dir / "out"));
  ASSERT_EQ(recorder.done.size(), 1u);
  EXPECT_EQ(recorder.done[0].name, "d\\a");
  EXPECT_EQ(recorder.runKind, kRunKindTest);
}

TEST_F(EngineTest, SolidArchiveAnnouncesUnselectedEntriesWithoutWriting) {
  RawArchive raw;
  raw.Main(0x0004);
  raw.FileWithData({.name = "one", .data = "1"});
  raw.FileWithData({.name = "two", .data = "2", .flags = 0x0004});
  raw.FileWithData({.name = "three", .data = "3", .flags = 0x0004});
  // Only "three" is selected, yet all three entries are started and reported; only "three" is
  // written.
  EXPECT_EQ(Extract(Archive(raw), {"three"}), ERR_NONE);
  EXPECT_EQ(recorder.started.size(), 3u);
  EXPECT_EQ(recorder.done.size(), 3u);
  EXPECT_FALSE(fs::exists(Out("one")));
  EXPECT_EQ(ReadWholeFile(Out("three")), "3");
}

TEST_F(EngineTest, OutputPathEqualToArchiveStopsExtractionButNotTesting) {
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "test.kvr", .data = "1"});
  // With the archive's own folder as the target, an entry named `test.kvr` would overwrite the
  // archive.
  SetText(options.targetFolder, dir.Path());
  const std::string archive = Archive(raw);
  EXPECT_EQ(Extract(archive), ERR_TARGET_IS_ARCHIVE);
  // The same file under another name (a hard link) is caught too.
  fs::create_directories(dir / "out");
  fs::create_hard_link(archive, dir / "out/test.kvr");
  SetText(options.targetFolder, dir / "out");
  EXPECT_EQ(Extract(archive), ERR_TARGET_IS_ARCHIVE);
  // A test run writes nothing, so the same archive passes.
  EXPECT_EQ(Test(archive), ERR_NONE);
}

TEST_F(EngineTest, KeepPathsOffAndStripPrefix) {
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "top\\sub\\f.txt", .data = "f"});
  const std::string archive = Archive(raw);
  // Stripping "top" turns `top\sub\f.txt` into `sub/f.txt`.
  SetText(options.stripPrefix, "top");
  ASSERT_EQ(Extract(archive), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("sub/f.txt")), "f");
  options.keepPaths = 0;
  // The prefix is cleared so that it does not apply to the flat run. With `keepPaths` at 0, every
  // folder is dropped.
  SetText(options.stripPrefix, "");
  SetText(options.targetFolder, dir / "flat");
  ASSERT_EQ(Extract(archive), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(dir / "flat/f.txt"), "f");
}

TEST_F(EngineTest, LargeSizeLayoutAndTimeExtraBlock) {
  RawArchive raw;
  raw.Main();
  raw.File({.name = "big-layout", .data = "data", .flags = 0x0080 | 0x8000});
  // The 'I' extra block holds this tag followed by three equal 64-bit file times.
  std::vector<uint8_t> extra = {'P', 'H', 'K', 'V'};
  const FileTime t = UnixToFileTime(1000000000, 0);  // 2001-09-09 01:46:40 UTC
  for (int i = 0; i < 3; ++i) PutLe64(extra, t);
  raw.Block('I', 0, extra);
  raw.Data("data");
  // Times from the extra block are applied only when `restoreFileTimes` is set.
  options.restoreFileTimes = 1;
  ASSERT_EQ(Extract(Archive(raw)), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("big-layout")), "data");
  struct stat st;
  ASSERT_EQ(::stat(Out("big-layout").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(EngineTest, OptionRecordsAreCheckedAndUnprovidedSlotsRefuse) {
  ExtractOptions wrong;
  // A record size that does not match is refused with `ERR_BAD_PARAMETER`, and so are option kind
  // 7 and list kind 2 below.
  wrong.recordSize = 1431;
  engine.SetOptions(kExtractOptionsKind, &wrong);
  EXPECT_EQ(engine.GetErrorCode(), ERR_BAD_PARAMETER);
  engine.CloseArchive();
  engine.SetOptions(7, &wrong);
  EXPECT_EQ(engine.GetErrorCode(), ERR_BAD_PARAMETER);
  engine.CloseArchive();
  EXPECT_EQ(engine.CreateList(2), nullptr);
  EXPECT_EQ(engine.GetErrorCode(), ERR_BAD_PARAMETER);
  engine.CloseArchive();
  engine.Slot13();
  EXPECT_EQ(engine.GetErrorCode(), ERR_NOT_IMPLEMENTED);
  engine.CloseArchive();
  ArchiveOptions archiveOptions;
  SetText(archiveOptions.directoryPassword, "secret");
  archiveOptions.encryptDirectory = 1;
  engine.SetOptions(kArchiveOptionsKind, &archiveOptions);
  // Asking for an encrypted directory through the archive options is answered with
  // `ERR_NO_ENCRYPTION`.
  EXPECT_EQ(engine.GetErrorCode(), ERR_NO_ENCRYPTION);
}

}  // namespace
}  // namespace kvr::test
