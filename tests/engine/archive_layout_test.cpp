// Finding the main header, walking blocks for a listing, comments in their encodings, and the
// archive summary.
#include <filesystem>

#include "format/block_format.h"
#include "engine_fixture.h"

namespace kvr::test {
namespace {

TEST_F(EngineTest, MainHeaderIsSearchedInTheFirst256KiB) {
  struct Case {
    size_t offset;
    ErrorCode want;
  };
  // 0x25D26 is where a typical self-extractor's archive starts; 262144 is past the search window.
  for (const Case c : {Case{0x25D26, ERR_NONE}, Case{0, ERR_NONE}, Case{262144 - 25, ERR_NONE},
                       Case{262144 - 24, ERR_NOT_ARCHIVE}, Case{262144, ERR_NOT_ARCHIVE}}) {
    SCOPED_TRACE(c.offset);
    RawArchive raw;
    raw.bytes.assign(c.offset, 0);
    raw.Main();
    raw.FileWithData({.name = "a", .data = "1"});
    std::vector<FileEntry> entries;
    engine.CloseArchive();
    EXPECT_EQ(List(Archive(raw), entries), c.want);
  }
}

TEST_F(EngineTest, BadCandidatesAreSkipped) {
  RawArchive raw;
  raw.Data("ab-kvr-cdefghijklmnopqrstuvwxyz");  // magic at offset 2: nothing can stand in front of it
  raw.Block('R', 0, {'-', 'k', 'v', 'r', '-', 0x0B, 0, 0, 0, 0, 0}, /*corruptCrc=*/true);
  raw.Main();
  raw.FileWithData({.name = "found", .data = "1"});
  std::vector<FileEntry> entries;
  ASSERT_EQ(List(Archive(raw), entries), ERR_NONE);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "found");
  RawArchive tiny;
  tiny.Data("-kvr-");
  EXPECT_EQ(List(Archive(tiny, "tiny.kvr"), entries), ERR_NOT_ARCHIVE);
}

TEST_F(EngineTest, CommentsInEveryEncoding) {
  RawArchive raw;
  raw.Main(0x0020);
  raw.Comment("archive \xE9t\xE9");  // CP1252 bytes
  raw.File({.name = "oem", .data = "1", .flags = 0x0020});
  raw.Comment("\x81" "ber", 0x0040);  // CP437
  raw.Data("1");
  raw.File({.name = "wide", .data = "2", .flags = 0x0020});
  raw.Comment(std::string("h\0i\0\x3d\xd8\x00\xde", 8), 0x4000);  // "hi" and U+1F600
  raw.Data("2");
  raw.File({.name = "none", .data = "3", .flags = 0x0020});
  raw.Comment("");
  raw.Data("3");
  std::vector<FileEntry> entries;
  ArchiveInfo info;
  ASSERT_EQ(List(Archive(raw), entries, &info), ERR_NONE);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].comment, "\xC3\xBC" "ber");
  EXPECT_EQ(entries[1].comment, "hi\xF0\x9F\x98\x80");
  EXPECT_EQ(entries[1].commentLength, 4);
  EXPECT_EQ(entries[2].comment, "");
  EXPECT_EQ(entries[2].commentLength, 0);
  EXPECT_EQ(info.commentFlags, 3);
  // The archive comment is read with the main header.
  EngineCallbacks callbacks;  // a client that answers nothing itself
  engine.SetCallbacks(&callbacks);
  engine.OpenArchive(dir / "test.kvr");
  EXPECT_EQ(engine.ArchiveComment(), "archive \xC3\xA9t\xC3\xA9");
  // Extraction steps over the comment blocks to the data.
  engine.CloseArchive();
  EXPECT_EQ(Extract(dir / "test.kvr"), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("wide")), "2");
}

TEST_F(EngineTest, ListingSkipsRecoveryAndStopsAtEndOrSignature) {
  RawArchive raw;
  raw.Main(0x0004);
  raw.FileWithData({.name = "a", .data = "12345"});
  std::vector<uint8_t> recovery(25, 0);
  recovery[5] = 7;            // recoveryValue at offset 12
  recovery[9] = 10;           // blockCount at 16
  recovery[17] = 2;           // sectorCount at 24
  raw.Block('X', 0, recovery);
  raw.Data(std::string(1044, 'r'));
  raw.FileWithData({.name = "b", .data = "678"});
  raw.End();
  raw.FileWithData({.name = "after-end", .data = "9"});
  std::vector<FileEntry> entries;
  ArchiveInfo info;
  ASSERT_EQ(List(Archive(raw), entries, &info), ERR_NONE);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(info.entryCount, 2);
  EXPECT_EQ(info.unpackedTotal, 8u);
  EXPECT_EQ(info.packedTotal, 8u);
  EXPECT_EQ(info.ratio, 100u);
  EXPECT_EQ(info.recoveryValue, 7);
  EXPECT_EQ(info.solid, 1u);
  EXPECT_EQ(info.versionMajor, 2);
  EXPECT_EQ(info.versionMinor, 0);
  EXPECT_EQ(info.hasVersion2, 1);
  EXPECT_EQ(entries[0].methodClass, 0);
}

TEST_F(EngineTest, EmptySelectionStillDescribesTheArchive) {
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "a", .data = "1"});
  std::vector<FileEntry> entries;
  ArchiveInfo info;
  ASSERT_EQ(List(Archive(raw), entries, &info, "/"), ERR_NONE);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(info.entryCount, 0);
  EXPECT_EQ(info.ratio, 0u);
  EXPECT_EQ(info.versionMajor, 1);
  EXPECT_EQ(info.versionMinor, 1);
  EXPECT_EQ(info.creatorByte, 3u);
}

TEST_F(EngineTest, ExtraBlockChainCountsEveryChainedBlock) {
  RawArchive raw;
  raw.Main();
  raw.File({.name = "a", .data = "xy", .flags = 0x8000});
  raw.Block('Q', 0x8000, {1, 2, 3, 4});  // not an extra block, but chained: its size still counts
  raw.Block('I', 0, {'D', 'S', 'K', 'V'});
  raw.Data("xy");
  std::vector<FileEntry> entries;
  ASSERT_EQ(List(Archive(raw), entries), ERR_NONE);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].headerSize, uint32_t(36 + 11 + 11));
  EXPECT_GT(entries[0].dsBlockPosition, 0);
  EXPECT_EQ(Extract(dir / "test.kvr"), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("a")), "xy");
}

}  // namespace
}  // namespace kvr::test
