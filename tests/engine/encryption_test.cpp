// Encrypted archives through the engine: entry keys of both kinds (the empty password included),
// an encrypted directory, both together and split over volumes; prompts asked once and again after a
// wrong password; cancelling leaves no partial file; clients that never change a wrong answer end.
#include <filesystem>

#include "engine/archive_cipher.h"
#include "engine_fixture.h"
#include "support/archive_crypto.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;

std::string Text(size_t n, char seed) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char(seed + (i * 13 + i / 7) % 23);
  return s;
}

using Strings = std::vector<std::string>;

TEST_F(EngineTest, EncryptedEntriesOfBothKindsAskOncePerArchive) {
  struct Case {
    const char* what;
    int kind;
    std::string password;
  };
  const Case cases[] = {
      {"kind 1", 1, "secret"},
      {"kind 2", 2, "a longer pass phrase with spaces"},
      {"kind 2, empty password", 2, ""},
      {"kind 1, empty password", 1, ""},
  };
  // Sizes around the AES block and past the stored copy's 64 KiB buffer.
  const std::string first = Text(200000, 'a');
  const std::string second = Text(37, 'A');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "out");
    RawArchive raw;
    raw.Main();
    EncryptedFile(raw, {.name = "docs\\first.txt", .data = first}, c.kind, c.password);
    EncryptedFile(raw, {.name = "second.bin", .data = second}, c.kind, c.password);
    raw.End();
    recorder = Recorder{};
    recorder.filePasswords = {c.password};
    recorder.repeatLastPassword = true;
    ASSERT_EQ(Extract(Archive(raw)), ERR_NONE);
    EXPECT_EQ(ReadWholeFile(Out("docs/first.txt")), first);
    EXPECT_EQ(ReadWholeFile(Out("second.bin")), second);
    // An empty password is no password in use: every entry asks for one.
    EXPECT_EQ(recorder.filePasswordNames,
              (c.password.empty() ? Strings{"first.txt", "second.bin"} : Strings{"first.txt"}));
    std::vector<FileEntry> entries;
    ArchiveInfo info;
    ASSERT_EQ(List(dir / "test.kvr", entries, &info), ERR_NONE);
    EXPECT_EQ(info.encryption, c.kind == 1 ? 2 : 4);
  }
}

TEST_F(EngineTest, WrongEntryPasswordIsAskedAgainAndCancelLeavesNoFile) {
  const std::string data = Text(5000, 'k');
  RawArchive raw;
  raw.Main();
  raw.FileWithData({.name = "plain.txt", .data = "plain"});
  EncryptedFile(raw, {.name = "locked.txt", .data = data}, 2, "right");
  raw.End();
  const std::string archive = Archive(raw);

  recorder.filePasswords = {"wrong", "right"};
  ASSERT_EQ(Extract(archive), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("locked.txt")), data);
  // The repeated prompt hands back the password that failed.
  EXPECT_EQ(recorder.filePasswordPrevious, (Strings{"", "wrong"}));
  // The failed try is not reported; the entry is reported once, with its final result.
  ASSERT_EQ(recorder.done.size(), 2u);
  EXPECT_EQ(recorder.done[1].result, ERR_NONE);

  for (const Strings& answers : {Strings{}, Strings{"wrong"}}) {
    SCOPED_TRACE(answers.size());
    fs::remove_all(dir / "out");
    recorder = Recorder{};
    recorder.filePasswords = answers;
    EXPECT_EQ(Extract(archive), ERR_CANCELLED);
    EXPECT_EQ(ReadWholeFile(Out("plain.txt")), "plain");
    EXPECT_FALSE(fs::exists(Out("locked.txt")));
  }
}

TEST_F(EngineTest, ClientsRepeatingAWrongPasswordDoNotLoopForever) {
  RawArchive raw;
  raw.Main();
  EncryptedFile(raw, {.name = "locked.txt", .data = "data"}, 1, "right");
  raw.End();
  recorder.filePasswords = {"wrong"};
  recorder.repeatLastPassword = true;
  EXPECT_EQ(Extract(Archive(raw)), ERR_BAD_PASSWORD);
  EXPECT_FALSE(fs::exists(Out("locked.txt")));

  RawArchive headers;
  headers.Main(0x0002);
  AppendEncrypted(headers, "right", [](RawArchive& r) { r.File({.name = "a.txt", .data = "a"}); });
  headers.Data("a");
  recorder = Recorder{};
  recorder.directoryPasswords = {"wrong"};
  recorder.repeatLastPassword = true;
  EXPECT_EQ(Extract(Archive(headers, "headers.kvr")), ERR_BAD_PASSWORD);
}

// An archive whose directory is encrypted with `directoryPassword`: a folder, a plain file with a
// comment, a file encrypted with `filePassword` (when given), and the end block.
RawArchive EncryptedDirectory(const std::string& directoryPassword, const std::string& filePassword,
                              const std::string& data) {
  RawArchive raw;
  raw.Main(0x0002);
  AppendEncrypted(raw, directoryPassword, [](RawArchive& r) { r.Directory("folder"); });
  AppendEncrypted(raw, directoryPassword, [](RawArchive& r) {
    r.File({.name = "folder\\note.txt", .data = "note", .flags = 0x0020});
  });
  AppendEncrypted(raw, directoryPassword, [](RawArchive& r) { r.Comment("a comment"); });
  raw.Data("note");
  if (filePassword.empty()) {
    AppendEncrypted(raw, directoryPassword, [&](RawArchive& r) { r.File({.name = "data.bin", .data = data}); });
    raw.Data(data);
  } else {
    const std::string packed = EncryptEntryData(1, filePassword, data);
    AppendEncrypted(raw, directoryPassword, [&](RawArchive& r) {
      r.File({.name = "data.bin", .data = data, .flags = 0x0002, .packedSize = packed.size()});
    });
    raw.Data(packed);
  }
  AppendEncrypted(raw, directoryPassword, [](RawArchive& r) { r.End(); });
  return raw;
}

TEST_F(EngineTest, EncryptedDirectoryAloneAndWithEncryptedEntries) {
  const std::string data = Text(3000, 'd');
  for (const std::string filePassword : {"", "file pass"}) {
    SCOPED_TRACE(filePassword);
    fs::remove_all(dir / "out");
    const std::string archive = Archive(EncryptedDirectory("dir pass", filePassword, data));
    recorder = Recorder{};
    recorder.directoryPasswords = {"guess", "dir pass"};
    recorder.filePasswords = {filePassword};
    ASSERT_EQ(Extract(archive), ERR_NONE);
    EXPECT_EQ(ReadWholeFile(Out("folder/note.txt")), "note");
    EXPECT_EQ(ReadWholeFile(Out("data.bin")), data);
    // Asked once at the wrong guess and once more; the right password then opens every block.
    EXPECT_EQ(recorder.directoryPasswordPrevious, (Strings{"", "guess"}));
    EXPECT_EQ(recorder.directoryPasswordNames, (Strings{"test.kvr", "test.kvr"}));
    EXPECT_EQ(recorder.filePasswordNames.size(), filePassword.empty() ? 0u : 1u);

    recorder = Recorder{};
    EXPECT_EQ(Extract(archive), ERR_CANCELLED);  // the directory prompt is refused
  }
}

TEST_F(EngineTest, PresetPasswordsAskNothing) {
  const std::string archive = Archive(EncryptedDirectory("dir pass", "file pass", "preset"));
  ArchiveOptions preset;
  SetText(preset.filePassword, "file pass");
  SetText(preset.directoryPassword, "dir pass");
  preset.encryptionSelector = 2;
  preset.encryptDirectory = 1;
  engine.SetCallbacks(recorder.Callbacks());
  engine.SetOptions(kArchiveOptionsKind, &preset);
  ASSERT_EQ(engine.OpenArchive(archive), ERR_NONE);
  engine.SetOptions(kExtractOptionsKind, &options);
  auto all = engine.CreateList(kPatternList);
  engine.AddPattern(all.get(), "*.*");
  engine.ExtractEntries(all.get(), nullptr, nullptr);
  EXPECT_EQ(engine.GetErrorCode(), ERR_NONE);
  engine.CloseArchive();
  EXPECT_EQ(ReadWholeFile(Out("data.bin")), "preset");
  EXPECT_TRUE(recorder.filePasswordNames.empty());
  EXPECT_TRUE(recorder.directoryPasswordNames.empty());
}

TEST_F(EngineTest, DamagedBlockAfterAProvenDirectoryPasswordIsBadData) {
  RawArchive raw = EncryptedDirectory("dir pass", "", "x");
  raw.bytes[raw.bytes.size() - 3] ^= 0x40;  // inside the encrypted end block
  recorder.directoryPasswords = {"dir pass"};
  recorder.repeatLastPassword = true;  // a client that knows the password and never asks the user
  EXPECT_EQ(Extract(Archive(raw)), ERR_BAD_DATA);
}

TEST_F(EngineTest, SplitEncryptedEntryDecryptsAcrossVolumes) {
  const std::string data = Text(1000, 's');
  const std::string packed = EncryptEntryData(2, "split", data);  // 1008 bytes
  // Part boundaries that cut AES blocks, and an empty part.
  const std::vector<size_t> parts = {300, 0, 700, 8};
  size_t offset = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const bool last = k + 1 == parts.size();
    RawArchive raw;
    raw.Main(uint16_t(0x0008 | (last ? 0x0010 : 0)));
    const uint16_t flags = uint16_t(0x1000 | (k > 0 ? 0x0008 : 0) | (last ? 0 : 0x0010));
    raw.File({.name = "big", .data = data, .flags = flags, .packedSize = parts[k]});
    raw.Data(std::string_view(packed).substr(offset, parts[k]));
    offset += parts[k];
    Archive(raw, k == 0 ? "set.kvr" : "set" + VolumeSuffix(uint32_t(k)));
  }
  recorder.filePasswords = {"split"};
  ASSERT_EQ(Extract(dir / "set.kvr"), ERR_NONE);
  EXPECT_EQ(ReadWholeFile(Out("big")), data);
  EXPECT_EQ(recorder.filePasswordNames.size(), 1u);
}

TEST(ArchiveCipher, KindsOtherThanOneAndTwoAreUnsupported) {
  ErrorCode code = ERR_NONE;
  EngineCallbacks* client = nullptr;
  ArchiveCipher cipher(ErrorSink(code), client);
  cipher.PresetFilePassword("pw");
  FileEntry entry;
  entry.encryption = 4;
  EXPECT_FALSE(cipher.SetUpEntryKey(entry, false));
  EXPECT_EQ(code, ERR_UNSUPPORTED);
  code = ERR_NONE;
  uint8_t data[16] = {1, 2, 3};
  cipher.DecryptEntryData(data, sizeof data, sizeof data);  // no key was set up
  EXPECT_EQ(code, ERR_UNSUPPORTED);
  EXPECT_EQ(data[0], 1);
}

}  // namespace
}  // namespace kvr::test
