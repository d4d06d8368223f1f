// Tests of the file layer: open modes by letter, 64-bit positions, transfers at end of file and on bad
// handles, deletion, and the refusal of write modes to follow a symbolic link.
#include "platform/file.h"

#include <unistd.h>

#include "platform_fixture.h"

namespace kvr {
namespace {

using test::PathExists;

// Exercises the file layer on entries inside a fresh temporary folder: OpenFile's mode string,
// byte transfers, 64-bit seeking, closing, deletion, and how write modes treat symbolic links.
// Failures show up as kInvalidFile from OpenFile, -1 from the transfer and position calls, false
// from CloseFile and an error number from DeleteFileAt. ScopedFile holds each opened handle, which
// Get or Release hand to the free functions.
class FileTest : public test::TempFolderTest {};

TEST_F(FileTest, OpenModesByFirstLetter) {
  struct Row {
    const char* name;
    const char* mode;
    bool existing;    // the file holds "old" before the call
    bool wantOpen;
    const char* wantText;  // file contents afterwards; nullptr: the file must not exist
  };
  // Only the first letter picks the mode. r reads an existing file, b reads and writes and
  // truncates or creates, v writes an existing file without truncating, and w truncates or
  // creates. Any other letter, upper case or an empty mode fails without creating the file or
  // touching its content.
  const Row rows[] = {
      {"read existing", "rb", true, true, "old"},
      {"read missing", "rb", false, false, nullptr},
      {"read-write truncates", "b", true, true, ""},
      {"read-write creates", "b+", false, true, ""},
      {"write existing keeps content", "v", true, true, "old"},
      {"write existing needs file", "v", false, false, nullptr},
      {"write truncates", "wb", true, true, ""},
      {"write creates", "w", false, true, ""},
      {"unknown letter on missing file", "xb", false, false, nullptr},
      {"unknown letter leaves existing file", "xb", true, false, "old"},
      {"upper case is unknown", "W", false, false, nullptr},
      {"empty mode", "", true, false, "old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path = At("f");
    // Every row starts with no file, or with one holding old when existing is set.
    unlink(path.c_str());
    if (row.existing) WriteText(path, "old");
    ScopedFile file(OpenFile(path.c_str(), row.mode));
    EXPECT_EQ(file.IsOpen(), row.wantOpen);
    if (row.wantText == nullptr) {
      EXPECT_FALSE(PathExists(path));
    } else {
      EXPECT_EQ(ReadText(path), row.wantText);
    }
  }
  // A null path or a null mode fails the same way.
  EXPECT_EQ(OpenFile(nullptr, "r"), kInvalidFile);
  EXPECT_EQ(OpenFile(At("f").c_str(), nullptr), kInvalidFile);
}

TEST_F(FileTest, FolderIsNotAFile) {
  // A folder is opened neither for reading nor for writing.
  EXPECT_EQ(OpenFile(root_.c_str(), "r"), kInvalidFile);
  EXPECT_EQ(OpenFile(root_.c_str(), "w"), kInvalidFile);
}

TEST_F(FileTest, ReadWriteAndEndOfFile) {
  std::string path = At("data");
  ScopedFile file(OpenFile(path.c_str(), "b"));
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(WriteBytes("abcdef", 6, file.Get()), 6);
  EXPECT_EQ(FileSize(file.Get()), 6);
  EXPECT_EQ(SeekFile(file.Get(), 2, SeekOrigin::Start), 2);
  char buffer[16] = {};
  EXPECT_EQ(ReadBytes(buffer, sizeof(buffer), file.Get()), 4);  // short only at end of file
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  // At end of file a read returns 0, not -1, and the position stays at the size.
  EXPECT_EQ(ReadBytes(buffer, sizeof(buffer), file.Get()), 0);
  EXPECT_EQ(TellFile(file.Get()), 6);
  EXPECT_EQ(ReadBytes(buffer, 0, file.Get()), 0);
}

TEST_F(FileTest, FailuresAreMinusOne) {
  std::string path = At("data");
  WriteText(path, "abc");
  ScopedFile writeOnly(OpenFile(path.c_str(), "v"));
  ASSERT_TRUE(writeOnly.IsOpen());
  char buffer[4];
  // A handle opened with v is write-only, so reading it fails.
  EXPECT_EQ(ReadBytes(buffer, sizeof(buffer), writeOnly.Get()), -1);
  ScopedFile readOnly(OpenFile(path.c_str(), "r"));
  EXPECT_EQ(WriteBytes("x", 1, readOnly.Get()), -1);
  EXPECT_EQ(SeekFile(readOnly.Get(), -1, SeekOrigin::Start), -1);
  // Both seeks aim before the start: -4 from the end of the 3-byte file would be position -1.
  EXPECT_EQ(SeekFile(readOnly.Get(), -4, SeekOrigin::End), -1);

  EXPECT_EQ(ReadBytes(buffer, sizeof(buffer), kInvalidFile), -1);
  EXPECT_EQ(WriteBytes("x", 1, kInvalidFile), -1);
  EXPECT_EQ(SeekFile(kInvalidFile, 0, SeekOrigin::Start), -1);
  EXPECT_EQ(TellFile(kInvalidFile), -1);
  EXPECT_EQ(FileSize(kInvalidFile), -1);
  // CloseFile returns false for an invalid or already closed handle. After Release the test closes
  // the handle itself, first successfully and then not.
  EXPECT_FALSE(CloseFile(kInvalidFile));
  FileHandle released = readOnly.Release();
  EXPECT_TRUE(CloseFile(released));
  EXPECT_FALSE(CloseFile(released));
}

TEST_F(FileTest, SeekBeyondFourGibibytes) {
  // 5 << 30 is 5368709120, more than 32 bits can hold.
  constexpr int64_t kFiveGiB = int64_t(5) << 30;
  ScopedFile file(OpenFile(At("sparse").c_str(), "b"));
  ASSERT_TRUE(file.IsOpen());
  ASSERT_EQ(SeekFile(file.Get(), kFiveGiB, SeekOrigin::Start), kFiveGiB);
  // One byte written at that offset makes the size 5368709121.
  ASSERT_EQ(WriteBytes("z", 1, file.Get()), 1);
  EXPECT_EQ(FileSize(file.Get()), kFiveGiB + 1);
  EXPECT_EQ(TellFile(file.Get()), kFiveGiB + 1);
  EXPECT_EQ(SeekFile(file.Get(), -1, SeekOrigin::End), kFiveGiB);
  // Seeking -1 from the end lands on 5 GiB, and stepping back by that amount from there lands on
  // 0.
  EXPECT_EQ(SeekFile(file.Get(), -kFiveGiB, SeekOrigin::Current), 0);
  // A position whose low 32 bits are all ones is a position, not a failure.
  EXPECT_EQ(SeekFile(file.Get(), 0xFFFFFFFFll, SeekOrigin::Start), 0xFFFFFFFFll);
  char byte = 0;
  EXPECT_EQ(SeekFile(file.Get(), kFiveGiB, SeekOrigin::Start), kFiveGiB);
  EXPECT_EQ(ReadBytes(&byte, 1, file.Get()), 1);
  EXPECT_EQ(byte, 'z');
}

TEST_F(FileTest, DeleteFileAt) {
  std::string path = At("gone");
  WriteText(path, "x");
  EXPECT_EQ(DeleteFileAt(path.c_str()), 0);
  EXPECT_FALSE(PathExists(path));
  // A second delete returns ENOENT itself, and a folder is refused with a nonzero code.
  EXPECT_EQ(DeleteFileAt(path.c_str()), ENOENT);
  EXPECT_NE(DeleteFileAt(root_.c_str()), 0);  // folders are not files
}

TEST_F(FileTest, WriteModesDoNotFollowLinks) {
  std::string target = At("target");
  WriteText(target, "keep");
  ASSERT_EQ(symlink(target.c_str(), At("link").c_str()), 0);
  ASSERT_EQ(symlink(At("nowhere").c_str(), At("dangling").c_str()), 0);
  // For each write mode, neither a link to an existing file nor a dangling link is opened. The
  // target keeps its text, and nothing is created where the dangling link points.
  for (const char* mode : {"w", "b", "v"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(OpenFile(At("link").c_str(), mode), kInvalidFile);
    EXPECT_EQ(OpenFile(At("dangling").c_str(), mode), kInvalidFile);
  }
  EXPECT_EQ(ReadText(target), "keep");
  EXPECT_FALSE(PathExists(At("nowhere")));
  // Reading through a link is harmless and allowed.
  ScopedFile reader(OpenFile(At("link").c_str(), "r"));
  EXPECT_TRUE(reader.IsOpen());
}

}  // namespace
}  // namespace kvr
