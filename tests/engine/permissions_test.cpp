// Stored permission bits on extraction: a file gets them when it is put in place, a folder once the
// run's files are written, both under the umask and without set-id or sticky bits. Blocks that do
// not carry valid bits are skipped, and such entries get the read-only attribute as before.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "support/file_modes.h"

namespace kvr::test {
namespace {

constexpr uint16_t kExtraFollows = 0x8000;
constexpr uint32_t kReadOnlyArchive = 0x21;

std::vector<uint8_t> ExtraPayload(const char* tag, std::vector<uint8_t> rest) {
  std::vector<uint8_t> payload(tag, tag + 4);
  payload.insert(payload.end(), rest.begin(), rest.end());
  return payload;
}

std::vector<uint8_t> PermissionsBlock(uint32_t permissions) {
  std::vector<uint8_t> payload = ExtraPayload("kvPM", {});
  PutLe32(payload, permissions);
  return payload;
}

TEST_F(EngineTest, FilePermissionsFromTheExtraBlock) {
  const struct {
    const char* name;
    uint32_t attributes;
    std::vector<uint8_t> extra;  // empty: no extra block
    mode_t umask;
    int32_t wantListed;  // -1: the entry has no permissions
    mode_t wantMode;
  } rows[] = {
      {"executable", 0x20, PermissionsBlock(0755), 022, 0755, 0755},
      {"executable, umask 077", 0x20, PermissionsBlock(0755), 077, 0755, 0700},
      {"private file", 0x20, PermissionsBlock(0600), 022, 0600, 0600},
      {"set-id and sticky bits are listed, never set", 0x20, PermissionsBlock(07755), 022, 07755, 0755},
      {"the bits win over read-only", kReadOnlyArchive, PermissionsBlock(0640), 022, 0640, 0640},
      {"no block: read-only as before", kReadOnlyArchive, {}, 022, -1, 0444},
      {"no block: the umask's mode", 0x20, {}, 077, -1, 0600},
      {"unknown tag skipped", 0x20, ExtraPayload("ZZZZ", {0x40, 0x09, 0, 0}), 022, -1, 0644},
      {"short block skipped", kReadOnlyArchive, ExtraPayload("kvPM", {0xED, 0x01}), 022, -1, 0444},
      {"bits beyond 07777 skipped", 0x20, PermissionsBlock(0x10000 | 0700), 022, -1, 0644},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedUmask mask(row.umask);
    RawArchive raw;
    raw.Main();
    raw.File({.name = "f", .data = "data", .flags = uint16_t(row.extra.empty() ? 0 : kExtraFollows),
              .attributes = row.attributes});
    if (!row.extra.empty()) raw.Block('I', 0, row.extra);
    raw.Data("data");
    raw.End();
    const std::string archive = Archive(raw);

    std::vector<FileEntry> entries;
    ASSERT_EQ(List(archive, entries), ERR_NONE);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hasPermissions != 0, row.wantListed >= 0);
    if (row.wantListed >= 0) {
      EXPECT_EQ(entries[0].permissions, uint32_t(row.wantListed));
    }

    ASSERT_EQ(Extract(archive), ERR_NONE);
    EXPECT_EQ(ReadWholeFile(Out("f")), "data");
    EXPECT_EQ(ModeOf(Out("f")), row.wantMode);
    ::chmod(Out("f").c_str(), 0644);
    std::filesystem::remove(Out("f"));
  }
}

// Folders that their owner may not write to, or not even enter, are listed before their files (and
// one after them); every file still arrives, and each folder ends with its own bits.
TEST_F(EngineTest, FolderPermissionsAreSetAfterTheirContent) {
  ScopedUmask mask(022);
  RawArchive raw;
  raw.Main();
  const struct {
    const char* name;
    uint32_t permissions;
  } folders[] = {{"ro", 0555}, {"ro\\sub", 0500}, {"locked", 0}, {"open", 01777}};
  for (const auto& folder : folders) {
    raw.Directory(folder.name, 0x10, kExtraFollows);
    raw.Block('I', 0, PermissionsBlock(folder.permissions));
    if (std::string(folder.name) == "ro\\sub") raw.FileWithData({.name = "ro\\sub\\f", .data = "1"});
  }
  for (const char* name : {"ro\\g", "locked\\h", "open\\i"}) raw.FileWithData({.name = name, .data = name});
  raw.Directory("late", 0x10, kExtraFollows);
  raw.Block('I', 0, PermissionsBlock(0555));
  raw.FileWithData({.name = "late\\j", .data = "2"});
  raw.End();
  ASSERT_EQ(Extract(Archive(raw)), ERR_NONE);
  for (const auto& recorded : recorder.done) EXPECT_EQ(recorded.result, ERR_NONE) << recorded.name;

  EXPECT_EQ(ModeOf(Out("ro")), 0555u);
  EXPECT_EQ(ModeOf(Out("ro/sub")), 0500u);
  EXPECT_EQ(ModeOf(Out("locked")), 0u);
  EXPECT_EQ(ModeOf(Out("open")), 0755u);
  ::chmod(Out("locked").c_str(), 0700);
  EXPECT_EQ(ReadWholeFile(Out("ro/sub/f")), "1");
  EXPECT_EQ(ReadWholeFile(Out("ro/g")), "ro\\g");
  EXPECT_EQ(ReadWholeFile(Out("locked/h")), "locked\\h");
  EXPECT_EQ(ReadWholeFile(Out("open/i")), "open\\i");
  EXPECT_EQ(ReadWholeFile(Out("late/j")), "2");
  EXPECT_EQ(ModeOf(Out("late")), 0555u);
}

}  // namespace
}  // namespace kvr::test
