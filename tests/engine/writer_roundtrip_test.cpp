// Archives written by the archive writer, read back by the engine: the two are written apart, so
// agreement here checks each one's reading of the format against the other's.
#include <sys/stat.h>

#include <filesystem>

#include "archiver/archive_writer.h"
#include "engine_fixture.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// The span views the string's own buffer, so it is only valid while that string lives and stays
// unchanged.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The seed is mixed once and then drives a linear congruential generator whose top byte becomes
// each output byte. An equal seed always gives equal bytes, and a different seed gives a different
// stream.
std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  uint32_t x = uint32_t(seed) * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 24);
  }
  return s;
}

class RoundTripTest : public EngineTest {
 protected:
  // Every entry gets the same Unix time of 1234567890 seconds. The stat check after extraction
  // compares against this value.
  EntryMetadata Meta(uint32_t attributes = kAttrArchive) {
    EntryMetadata m = MetadataFromTime(UnixToFileTime(1234567890, 0), attributes);
    return m;
  }
};

TEST_F(RoundTripTest, FilesFoldersCommentsAndTimes) {
  WriterOptions writerOptions;
  // fileTimes is what makes the listing report hasFileTimes for each entry.
  writerOptions.fileTimes = true;
  writerOptions.comment = CommentText{"archive comment", CommentTextKind::Ansi};
  ArchiveWriter writer;
  ASSERT_EQ(writer.Create(dir / "rt.kvr", writerOptions), ERR_NONE);
  // The directory comes back from the listing as "docs\\", with the engine's backslash separator
  // and a trailing backslash.
  ASSERT_EQ(writer.AddDirectory("docs", Meta(kAttrDirectory)), ERR_NONE);
  EntryWriteOptions oem;
  oem.comment = CommentText{"\xC3\xBC" "ber", CommentTextKind::Oem};
  ASSERT_EQ(writer.AddData(Bytes("hello"), "docs/hello.txt", Meta(), oem), ERR_NONE);
  EntryWriteOptions wide;
  // The emoji falls outside the basic plane, so it must survive the trip as a UTF-16 surrogate
  // pair and come back as the same four UTF-8 bytes.
  wide.comment = CommentText{"wide \xF0\x9F\x98\x80", CommentTextKind::Utf16Le};
  // This option is expected to set flag 0x0080 on this entry's header, and the listing checks for
  // it.
  wide.force64BitSizes = true;
  const std::string big = Pattern(200000, 1);
  ASSERT_EQ(writer.AddData(Bytes(big), "docs/sub/big.bin", Meta(), wide), ERR_NONE);
  // A read-only attribute must come out as a file that has all of its write permission bits
  // cleared.
  ASSERT_EQ(writer.AddData(Bytes(""), "empty", Meta(kAttrArchive | kAttrReadOnly)), ERR_NONE);
  ASSERT_EQ(writer.AddData(Bytes("\xC3\xA9t\xC3\xA9"), "caf\xC3\xA9.txt", Meta()), ERR_NONE);
  ASSERT_EQ(writer.Finish(), ERR_NONE);

  std::vector<FileEntry> entries;
  ArchiveInfo info;
  ASSERT_EQ(List(dir / "rt.kvr", entries, &info), ERR_NONE);
  // The order of writing is kept: docs, hello.txt, big.bin, empty and then café.txt.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].name, "docs\\");
  EXPECT_EQ(entries[1].comment, "\xC3\xBC" "ber");
  EXPECT_EQ(entries[2].comment, "wide \xF0\x9F\x98\x80");
  EXPECT_TRUE(entries[2].flags & 0x0080);
  EXPECT_EQ(entries[2].unpackedSize, big.size());
  EXPECT_EQ(entries[4].name, "caf\xC3\xA9.txt");
  EXPECT_TRUE(entries[1].hasFileTimes);
  // The archive info counts 4, while the listing above returns 5 entries.
  EXPECT_EQ(info.entryCount, 4);
  EXPECT_EQ(info.commentFlags, 3);

  // Times are only put back on disk when this is set, and the st_mtim check depends on it.
  options.restoreFileTimes = 1;
  ASSERT_EQ(Extract(dir / "rt.kvr"), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("docs/hello.txt")), "hello");
  EXPECT_EQ(ReadWholeFile(Out("docs/sub/big.bin")), big);
  EXPECT_EQ(ReadWholeFile(Out("caf\xC3\xA9.txt")), "\xC3\xA9t\xC3\xA9");
  struct stat st;
  ASSERT_EQ(::stat(Out("docs/hello.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  ASSERT_EQ(::stat(Out("empty").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // The 0222 mask covers the owner, group and other write bits, so all three must be clear.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(Test(dir / "rt.kvr"), ERR_NONE);
}

TEST_F(RoundTripTest, VolumeSetsOfTwoAndTwelveParts) {
  const std::string a = Pattern(5000, 2);
  const std::string b = Pattern(3000, 3);
  // With 8,000 data bytes, 6000 gives two volumes and 770 gives twelve, so both a short set and a
  // set past two-digit suffixes get tested.
  for (uint64_t volumeSize : {6000u, 770u}) {
    SCOPED_TRACE(volumeSize);
    fs::remove_all(dir / "vol");
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "vol");
    WriterOptions writerOptions;
    writerOptions.volumeSize = volumeSize;
    writerOptions.solid = true;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(dir / "vol/set.kvr", writerOptions), ERR_NONE);
    ASSERT_EQ(writer.AddData(Bytes(a), "a.bin", Meta()), ERR_NONE);
    ASSERT_EQ(writer.AddData(Bytes(b), "b.bin", Meta()), ERR_NONE);
    ASSERT_EQ(writer.Finish(), ERR_NONE);
    // VolumePaths lists every volume the writer made, in order. The loop below uses it to move the
    // later ones.
    const size_t volumes = writer.VolumePaths().size();
    EXPECT_EQ(volumes, volumeSize == 6000u ? 2u : 12u);  // 8,000 data bytes plus headers

    recorder = Recorder{};
    ASSERT_EQ(Extract(dir / "vol/set.kvr"), ERR_NONE);
    EXPECT_EQ(ReadWholeFile(Out("a.bin")), a);
    EXPECT_EQ(ReadWholeFile(Out("b.bin")), b);
    EXPECT_EQ(recorder.started.size(), 2u);
    std::vector<FileEntry> entries;
    ArchiveInfo info;
    ASSERT_EQ(List(dir / "vol/set.kvr", entries, &info), ERR_NONE);
    ASSERT_EQ(entries.size(), 2u);
    // Entry a is split across volumes, so this checks that the listing sums its parts back to
    // 5000.
    EXPECT_EQ(entries[0].packedSize, a.size());
    EXPECT_EQ(info.multiVolume, 1u);
    EXPECT_EQ(info.solid, 1u);

    // Volumes moved away (the second half, as on another disk) are asked for once; the answer names
    // the folder they went to, and the later ones are found beside it.
    fs::create_directories(dir / "elsewhere");
    // The second half starts at volumes / 2: index 1 of 2, or indexes 6 to 11 of 12.
    for (size_t k = volumes / 2; k < volumes; ++k) {
      const std::string moved = writer.VolumePaths()[k];
      fs::rename(moved, dir / ("elsewhere/" + fs::path(moved).filename().string()));
    }
    fs::remove_all(dir / "out");
    recorder = Recorder{};
    recorder.volumeFolders = {dir / "elsewhere"};
    ASSERT_EQ(Extract(dir / "vol/set.kvr"), ERR_NONE);
    EXPECT_EQ(ReadWholeFile(Out("b.bin")), b);
    // The first moved volume is disk volumes / 2 + 1, which is disk 2 of 2 or disk 7 of 12. Only
    // that one is asked for, because the rest are then found in the same folder.
    EXPECT_EQ(recorder.disksAsked, std::vector<uint32_t>{uint32_t(volumes / 2 + 1)});
    fs::remove_all(dir / "elsewhere");
  }
}

TEST_F(RoundTripTest, EmptyPartsAtVolumeEnds) {
  const std::string data = Pattern(4000, 4);
  // The volume size goes from 100 to 219 in steps of 7, 18 sizes in all. This moves where each
  // volume ends, so some volumes end right at a part boundary.
  for (uint64_t volumeSize = 100; volumeSize < 220; volumeSize += 7) {
    SCOPED_TRACE(volumeSize);
    fs::remove_all(dir / "vol");
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "vol");
    WriterOptions writerOptions;
    writerOptions.volumeSize = volumeSize;
    // This lets a volume end with a file part of zero bytes instead of moving the whole header on
    // to the next volume.
    writerOptions.allowEmptyParts = true;
    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(dir / "vol/set.kvr", writerOptions), ERR_NONE);
    ASSERT_EQ(writer.AddData(Bytes("small"), "small", Meta()), ERR_NONE);
    ASSERT_EQ(writer.AddData(Bytes(data), "data", Meta()), ERR_NONE);
    ASSERT_EQ(writer.Finish(), ERR_NONE);
    recorder = Recorder{};
    ASSERT_EQ(Extract(dir / "vol/set.kvr"), ERR_NONE);
    EXPECT_EQ(ReadWholeFile(Out("data")), data);
    // Empty parts must not be announced as entries of their own, so each file starts exactly once.
    EXPECT_EQ(recorder.started, (std::vector<std::string>{"\\small", "\\data"}));
  }
}

}  // namespace
}  // namespace kvr::test
