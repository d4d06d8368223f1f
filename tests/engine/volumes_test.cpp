// Multi-volume sets: volume names, files split across volumes (also with empty parts), missing
// volumes answered, cancelled or unanswerable, and listings that merge continued parts.
#include <filesystem>

#include "engine_fixture.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

// Writes `data` as one file split into `parts` (sizes given), one volume each: set.kvr, set.001, ...
// A second file "tail" follows in the last volume.
void WriteSplitSet(const TempDir& dir, const std::string& folder, const std::string& data,
                   const std::vector<size_t>& parts) {
  // The set is written into its own folder under the test directory, so each case starts from a
  // folder that the caller has emptied.
  fs::create_directories(dir / folder);
  // Each volume takes the next parts[k] bytes after the previous one's, so the parts must add up
  // to data.size(); for {500, 0, 500} the slices start at offsets 0, 500 and 500.
  size_t offset = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const bool last = k + 1 == parts.size();
    RawArchive raw;
    // Every volume's main header carries 0x0008, and only the last one adds 0x0010.
    raw.Main(uint16_t(0x0008 | (last ? 0x0010 : 0)));
    // The file header flags mirror the main header: 0x0008 on every part after the first and
    // 0x0010 on every part but the last. Two parts give 0x0010 then 0x0008, and a single part
    // would get neither.
    uint16_t flags = uint16_t((k > 0 ? 0x0008 : 0) | (last ? 0 : 0x0010));
    // Every part's header is given the whole data but only its own slice length as packedSize, so
    // a zero-length part still yields a full file header.
    raw.File({.name = "big", .data = data, .flags = flags, .packedSize = parts[k]});
    // A zero-length substr gives an empty view, so an empty part writes a header followed by no
    // data.
    raw.Data(std::string_view(data).substr(offset, parts[k]));
    offset += parts[k];
    // "tail" comes after big's final part, in the last volume only, so a reader has to cross every
    // volume to reach it.
    if (last) raw.FileWithData({.name = "tail", .data = "end"});
    // Volume k after the first is named by VolumeSuffix(k), so k = 1 gives set.001 and k = 11
    // gives set.011.
    std::string name = k == 0 ? "set.kvr" : "set" + VolumeSuffix(uint32_t(k));
    WriteBytesFile(dir / (folder + "/" + name), raw.bytes);
  }
}

// Since 7 and 26 share no factor, the letters run through the whole alphabet before repeating (a,
// h, o, v, c, ...), so a misplaced slice shows up as a mismatch.
std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char('a' + (i * 7) % 26);
  return s;
}

// Suffixes are zero-padded to three digits, and wider numbers take as many digits as they need.
TEST(VolumeNames, Suffixes) {
  EXPECT_EQ(VolumeSuffix(1), ".001");
  EXPECT_EQ(VolumeSuffix(9), ".009");
  EXPECT_EQ(VolumeSuffix(10), ".010");
  EXPECT_EQ(VolumeSuffix(99), ".099");
  EXPECT_EQ(VolumeSuffix(100), ".100");
  EXPECT_EQ(VolumeSuffix(1234), ".1234");
}

TEST_F(EngineTest, SplitFilesExtractAcrossVolumes) {
  struct Case {
    const char* what;
    std::vector<size_t> parts;
  };
  // Every case adds up to the 1000 bytes of data, and the twelve-volume case ends with uneven
  // parts of 50, 30 and 20.
  const Case cases[] = {
      {"two volumes", {600, 400}},
      {"twelve volumes", {100, 100, 100, 100, 100, 100, 100, 100, 100, 50, 30, 20}},
      {"an empty part in the middle", {500, 0, 500}},
      {"an empty first part", {0, 1000}},
      {"an empty last part", {1000, 0}},
  };
  const std::string data = Pattern(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "v");
    fs::remove_all(dir / "out");
    WriteSplitSet(dir, "v", data, c.parts);
    recorder = Recorder{};
    ASSERT_EQ(Extract(dir / "v/set.kvr"), ERR_NONE);
    EXPECT_EQ(ReadWholeFile(Out("big")), data);
    EXPECT_EQ(ReadWholeFile(Out("tail")), "end");
    // Each file is announced once: a continued part is never taken for a new file.
    EXPECT_EQ(recorder.started, (std::vector<std::string>{"\\big", "\\tail"}));
    EXPECT_EQ(recorder.runKind, kRunKindExtractVolumes);
    // Every volume sits beside set.kvr, so the engine never has to ask for a disk.
    EXPECT_TRUE(recorder.disksAsked.empty());
    std::vector<FileEntry> entries;
    ASSERT_EQ(List(dir / "v/set.kvr", entries), ERR_NONE);
    ASSERT_EQ(entries.size(), 2u);
    // The listing merges the parts of "big" into one entry whose packed size is the sum of every
    // part.
    EXPECT_EQ(entries[0].packedSize, 1000u);
  }
}

TEST_F(EngineTest, MissingVolumeIsAskedFor) {
  const std::string data = Pattern(300);
  // The three parts go to set.kvr, set.001 and set.002. The last of these is the set's third disk,
  // which is the disk number asked for below.
  WriteSplitSet(dir, "v", data, {100, 100, 100});
  fs::create_directories(dir / "disk2");
  fs::rename(dir / "v/set.002", dir / "disk2/set.002");

  // Answers are handed out in order. "nowhere" does not hold the volume, so disk 3 is asked for a
  // second time and "disk2" then resolves it.
  recorder.volumeFolders = {dir / "nowhere", dir / "disk2"};
  ASSERT_EQ(Extract(dir / "v/set.kvr"), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("big")), data);
  EXPECT_EQ(recorder.disksAsked, (std::vector<uint32_t>{3, 3}));

  fs::remove_all(dir / "out");
  // A fresh Recorder has no folders to answer with, so the disk prompt goes unanswered and the run
  // is cancelled.
  recorder = Recorder{};
  EXPECT_EQ(Extract(dir / "v/set.kvr"), ERR_CANCELLED);
  // A cancelled run leaves no partly written "big" behind, and "tail" is never reached.
  EXPECT_FALSE(fs::exists(Out("big")));
  EXPECT_FALSE(fs::exists(Out("tail")));

  recorder = Recorder{};
  // With the volume prompt turned off, a missing volume fails with its own error rather than as a
  // cancel.
  EXPECT_EQ(Extract(dir / "v/set.kvr", {"*.*"}, {}, /*volumePrompt=*/false), ERR_NO_VOLUME_CALLBACK);
  EXPECT_FALSE(fs::exists(Out("big")));
}

// The two entries share a name, but neither carries the continued-part flags, so the listing must
// keep them apart. A merged entry would report a packed size of 3 instead of 2.
TEST_F(EngineTest, ListingMergesOnlyContinuedParts) {
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "same", .data = "1"});
  raw.FileWithData({.name = "same", .data = "22"});
  std::vector<FileEntry> entries;
  ASSERT_EQ(List(Archive(raw), entries), ERR_NONE);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].packedSize, 2u);
}

}  // namespace
}  // namespace kvr::test
