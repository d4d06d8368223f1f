// Finding the payload header and loading a whole payload: search window bounds, skipped candidates,
// start-up failures with their messages and exit statuses, and the temporary language file.
#include "format/payload_header.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/startup.h"
#include "frontend_fixture.h"
#include "platform/file.h"
#include "platform/file_mode.h"

namespace kvr {
namespace {

// Returns FindPayloadHeader's offset for the candidate bytes, or -1; the parsed header itself is
// thrown away.
int64_t Find(const std::string& bytes) {
  PayloadHeader header;
  return FindPayloadHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header);
}

// Each bad candidate must be refused on its own. The chained run then shows the search skipping
// all of them to reach a later valid header. Accepted language sizes run from 1 to 65535, and
// version 6 is accepted.
TEST(PayloadHeaderTest, SearchSkipsBadCandidates) {
  struct Case {
    const char* name;
    std::string candidate;
  } bad[] = {
      {"wrong magic number", test::PayloadHeaderBytes(100, 5, 110799)},
      {"version 4", test::PayloadHeaderBytes(100, 4)},
      {"negative version", test::PayloadHeaderBytes(100, -5)},
      {"language size 0", test::PayloadHeaderBytes(0)},
      {"negative language size", test::PayloadHeaderBytes(-1)},
      {"language size 65536", test::PayloadHeaderBytes(65536)},
      {"magic cut short", "KV5SF"},
  };
  // The leading "junk" keeps the valid header off offset 0, so the returned value is checked as a
  // real offset into the buffer.
  std::string all = "junk";
  for (const Case& c : bad) {
    // "tail" moves the candidate off the last position, which is never examined, so a -1 here
    // means refused, not unreached.
    EXPECT_EQ(Find(c.candidate + "tail"), -1) << c.name;
    all += c.candidate;
  }
  size_t validAt = all.size();
  // The trailing "x" serves the same purpose for the valid header.
  all += test::PayloadHeaderBytes(65535, 6) + "x";
  PayloadHeader header;
  EXPECT_EQ(FindPayloadHeader(reinterpret_cast<const uint8_t*>(all.data()), all.size(), header), int64_t(validAt));
  EXPECT_EQ(header.version, 6);
  EXPECT_EQ(header.languageSize, 65535);
}

TEST(PayloadHeaderTest, LastPositionIsNotExamined) {
  std::string header = test::PayloadHeaderBytes(10);
  EXPECT_EQ(Find(header), -1);            // i = n - 18 is outside the search
  EXPECT_EQ(Find(header + "x"), 0);       // i = n - 19 is the last candidate
  // Seventeen bytes is shorter than a header, and empty input has no position at all; both give
  // -1.
  EXPECT_EQ(Find(header.substr(0, 17)), -1);
  EXPECT_EQ(Find(""), -1);
}

// Records what LoadPayload would have shown.
class RecordingOutput : public MessageOutput {
 public:
  // Keeps every caption and text in order; nothing is displayed.
  void ShowMessage(std::string_view caption, std::string_view text) override {
    shown.emplace_back(caption, text);
  }
  std::vector<std::pair<std::string, std::string>> shown;
};

class LoadPayloadTest : public test::FolderTest {
 protected:
  // Each test gets a private temp folder and points TMPDIR at it. FolderIsEmpty can then prove
  // that a load left no temporary language file behind.
  void SetUp() override {
    FolderTest::SetUp();
    tempDir_ = At("tmp");
    ASSERT_EQ(mkdir(tempDir_.c_str(), 0700), 0);
    tmpdir_.emplace("TMPDIR", tempDir_);
  }
  void TearDown() override {
    // Restores TMPDIR before the base fixture removes the folder it named.
    tmpdir_.reset();
    FolderTest::TearDown();
  }

  // Writes `image` as the executable and loads it.
  int Load(const std::string& image) {
    // The same path is reused, so each Load rewrites the executable before loading it again.
    state_.ownPath = At("setup.run");
    test::WriteFile(state_.ownPath, image);
    return LoadPayload(state_, output_);
  }
  // Requires exactly one message, captioned "Error". Only the English part is searched for,
  // because the full text also carries the German one (see StartupTest).
  void ExpectShown(int result, std::string_view englishPart) {
    ASSERT_EQ(output_.shown.size(), 1u) << result;
    EXPECT_EQ(output_.shown[0].first, "Error");
    EXPECT_NE(output_.shown[0].second.find(englishPart), std::string::npos) << output_.shown[0].second;
  }

  std::string tempDir_;
  std::optional<test::ScopedEnv> tmpdir_;
  FrontEndState state_;
  RecordingOutput output_;
};

TEST_F(LoadPayloadTest, LoadsStringsAndSettings) {
  state_.settings.mode = 99;  // cleared by the load
  // The header sits at offset 1234 inside the search window. The bytes after the settings must not
  // disturb the parsed fields.
  ASSERT_EQ(Load(test::PayloadFile(1234, test::ValidLanguage(), test::SimpleSettings() + "ARCHIVE")), 0);
  EXPECT_TRUE(output_.shown.empty());
  EXPECT_EQ(state_.strings[5], "String 5");
  EXPECT_EQ(state_.settings.mode, 0u);
  EXPECT_EQ(state_.settings.defaultFolder, "out");
  EXPECT_EQ(state_.settings.overwriteOption, 1u);
  // The language file written during the load is gone once it returns.
  EXPECT_TRUE(test::FolderIsEmpty(tempDir_));
}

TEST_F(LoadPayloadTest, HeaderAtTheEndOfTheSearchWindow) {
  // The search reads 1 MiB from offset 50000; candidates stop 18 bytes before its end.
  const size_t lastCandidate = kPayloadSearchWindow - kPayloadHeaderSize - 1;
  std::string language = test::ValidLanguage();
  EXPECT_EQ(Load(test::PayloadFile(lastCandidate, language, test::SimpleSettings())), 0);
  EXPECT_EQ(state_.settings.defaultFolder, "out");

  // One byte later the header starts at the unexamined last position, so the load fails with -1.
  EXPECT_EQ(Load(test::PayloadFile(lastCandidate + 1, language, test::SimpleSettings())), -1);
  ExpectShown(-1, "Could not locate meta data.");
  EXPECT_TRUE(test::FolderIsEmpty(tempDir_));
}

TEST_F(LoadPayloadTest, SettingsCutOffByTheEndOfFile) {
  std::string settings = test::SimpleSettings();
  // The settings are cut to 35 bytes. This still loads: the default folder lies inside that
  // prefix, while the overwrite option falls beyond it and stays 0.
  ASSERT_EQ(Load(test::PayloadFile(0, test::ValidLanguage(), settings.substr(0, 35))), 0);
  EXPECT_EQ(state_.settings.defaultFolder, "out");
  EXPECT_EQ(state_.settings.overwriteOption, 0u);
}

// Every failure must return its code, show one error and leave the temp folder empty. Metadata
// failures give -1 and language failures give -2.
TEST_F(LoadPayloadTest, StartupFailures) {
  const std::string language = test::ValidLanguage();
  struct Case {
    const char* name;
    std::string image;
    int want;
    const char* english;
  } cases[] = {
      {"shorter than 50019 bytes", std::string(50000, 'x') + test::PayloadHeaderBytes(1), -1,
       "Could not locate meta data."},
      {"empty file", "", -1, "Could not locate meta data."},
      {"no header", std::string(200000, 'x'), -1, "Could not locate meta data."},
      {"language text refused", test::PayloadFile(0, test::ValidLanguage(73), ""), -2,
       "Could not locate meta data for language settings."},
      {"language text cut off by the end of file",
       test::PayloadFile(0, language.substr(0, 100), "", int32_t(language.size())), -2,
       "Could not locate meta data for language settings."},
      {"settings text longer than its field allows",
       test::PayloadFile(0, language, test::ByteWriter().U32(0).U32(0).U32(0).Text(std::string(300, 't')).bytes()), -1,
       "Could not locate meta data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case because ExpectShown demands exactly one message.
    output_.shown.clear();
    EXPECT_EQ(Load(c.image), c.want);
    ExpectShown(c.want, c.english);
    EXPECT_TRUE(test::FolderIsEmpty(tempDir_));
  }
}

TEST_F(LoadPayloadTest, MissingExecutable) {
  state_.ownPath = At("absent.run");
  EXPECT_EQ(LoadPayload(state_, output_), -1);
  ExpectShown(-1, "Could not locate meta data.");
}

TEST_F(LoadPayloadTest, TempFolderUnusable) {
  // A regular file where the temporary folder should be: nothing can be created below it.
  test::WriteFile(At("plainfile"), "x");
  // TMPDIR names a path below a regular file, so no temp folder can be made there and the load
  // returns 5. This override replaces the fixture's until the end of the test.
  test::ScopedEnv blocked("TMPDIR", At("plainfile") + "/sub");
  EXPECT_EQ(Load(test::PayloadFile(0, test::ValidLanguage(), test::SimpleSettings())), 5);
  ExpectShown(5, "Could not access temp directory.");
}

// Each text is German, a blank line, then English. Negative results map to exit statuses 256 +
// result (-1 → 255, -2 → 254), positive ones stay as they are, and 0 shows nothing.
TEST(StartupTest, MessagesAndExitStatuses) {
  struct Case {
    int result;
    const char* text;
    int status;
  } cases[] = {
      {0, "", 0},
      {-1, "Kann Metadaten nicht finden.\n\nCould not locate meta data.", 255},
      {-2,
       "Kann Metadaten f\xC3\xBCr Spracheinstellungen nicht finden.\n\nCould not locate meta data for "
       "language settings.",
       254},
      {5, "Der Zugriff auf den Temp-Ordner wurde verweigert.\n\nCould not access temp directory.", 5},
      {7, "Zuwenig Speicher.\n\nInsufficient memory.", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartupErrorText(c.result), c.text) << c.result;
    EXPECT_EQ(StartupExitStatus(c.result), c.status) << c.result;
    RecordingOutput output;
    // ShowStartupError hands back its argument and shows a message only for a nonzero result.
    EXPECT_EQ(ShowStartupError(c.result, output), c.result);
    EXPECT_EQ(output.shown.size(), c.result == 0 ? 0u : 1u) << c.result;
  }
}

class RestrictToOwnerTest : public test::FolderTest {};

TEST_F(RestrictToOwnerTest, LeavesOwnerReadWriteOnly) {
  ScopedFile file(OpenFile(At("f").c_str(), "wb"));
  ASSERT_TRUE(file.IsOpen());
  ASSERT_TRUE(RestrictToOwner(file.Get()));
  struct stat st {};
  ASSERT_EQ(stat(At("f").c_str(), &st), 0);
  // Masking with 07777 keeps the setuid, setgid and sticky bits in view, so those must be clear as
  // well. kInvalidFile makes the call fail.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(RestrictToOwner(kInvalidFile));
}

}  // namespace
}  // namespace kvr
