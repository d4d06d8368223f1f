// The self-extractor builder: the layout it writes is the one the stub reads back, and layouts the
// stub could not read are refused with a message instead of being written.
#include "archiver/sfx_builder.h"

#include <gtest/gtest.h>

#include "format/payload_header.h"
#include "sfx_fixture.h"

namespace kvr {
namespace {

// Info text at its cap and several other fields go through the builder and are read back with the
// stub's own header search and settings parser.
TEST(SfxBuilder, PrefixReadsBackAsPayload) {
  SfxSettings settings;
  settings.title = "T";
  settings.infoText = std::string(kSettingsInfoTextCap, 'i');
  settings.defaultFolder = "%Temp%\\x";
  settings.runProgram = "setup.sh|-q";
  settings.silent = 1;
  settings.ignoredD = 7;
  std::vector<uint8_t> prefix;
  WriteStatus status;
  ASSERT_EQ(BuildSfxPrefix(test::BytesOf("stub"), SfxPayload{"[description]\n0=x\n", settings}, prefix, status),
            ERR_NONE);
  // The four-byte stub is padded so that the payload starts at the search start.
  ASSERT_GT(prefix.size(), size_t(kPayloadSearchStart));
  // Byte 4, right after the stub, is padding and must be zero.
  EXPECT_EQ(prefix[4], 0);  // padding
  PayloadHeader header;
  const int64_t at =
      FindPayloadHeader(prefix.data() + kPayloadSearchStart, prefix.size() - kPayloadSearchStart, header);
  // Offset 0 within the window means the header sits exactly at kPayloadSearchStart.
  ASSERT_EQ(at, 0);
  // "[description]\n0=x\n" is 13 + 1 + 3 + 1 = 18 bytes.
  EXPECT_EQ(header.languageSize, 18);
  // The settings follow the header and the language text with no gap.
  const size_t settingsAt = size_t(kPayloadSearchStart) + kPayloadHeaderSize + 18;
  SfxSettings read;
  ASSERT_TRUE(ParseSettings(prefix.data() + settingsAt, prefix.size() - settingsAt, read));
  EXPECT_EQ(read.infoText, settings.infoText);
  EXPECT_EQ(read.defaultFolder, settings.defaultFolder);
  EXPECT_EQ(read.runProgram, settings.runProgram);
  EXPECT_EQ(read.silent, 1u);
  EXPECT_EQ(read.ignoredD, 7u);
}

// The first build makes a finished prefix that the last row uses as its stub. Every row must fail
// with ERR_BAD_PARAMETER and a message naming its reason.
TEST(SfxBuilder, RefusesLayoutsTheStubCannotRead) {
  const std::string language = "[description]\n0=x\n";
  std::vector<uint8_t> finished;
  {
    // The status lives in its own scope, so the rows below each start with a fresh one.
    WriteStatus status;
    ASSERT_EQ(BuildSfxPrefix(test::DummyStub(), SfxPayload{language, {}}, finished, status), ERR_NONE);
  }
  SfxSettings longTitle;
  // One character over the cap, which the builder refuses instead of letting the stub misread it.
  longTitle.title = std::string(kSettingsTextCap + 1, 't');
  struct Row {
    const char* name;
    std::vector<uint8_t> stub;
    std::string language;
    SfxSettings settings;
    const char* wantText;
  } rows[] = {
      {"empty language", test::DummyStub(), "", {}, "language text"},
      {"language of 64 KiB", test::DummyStub(), std::string(65536, 'l'), {}, "language text"},
      {"text over its cap", test::DummyStub(), language, longTitle, "title text is longer than 255"},
      {"stub past the search window",
       std::vector<uint8_t>(size_t(kPayloadSearchStart) + kPayloadSearchWindow, 1),
       language,
       {},
       "where the stub no longer looks"},
      {"main header past 256 KiB", std::vector<uint8_t>(262144 - 100, 1), language, {}, "first 262144 bytes"},
      {"stub that is a finished self-extractor", finished, language, {}, "already holds a payload header"},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> prefix;
    WriteStatus status;
    // Nothing may be built for these rows; the parameter error is the only accepted result.
    EXPECT_EQ(BuildSfxPrefix(row.stub, SfxPayload{row.language, row.settings}, prefix, status), ERR_BAD_PARAMETER)
        << row.name;
    // The status text is printed on failure, so a wrong reason shows up.
    EXPECT_NE(status.text.find(row.wantText), std::string::npos) << row.name << ": " << status.text;
  }
}

}  // namespace
}  // namespace kvr
