// The settings record parser: field order, caps, lengths that lie, and records cut off anywhere.
#include "format/settings_record.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend_fixture.h"

namespace kvr {
namespace {

SfxSettings Parse(const std::string& bytes) {
  SfxSettings settings;
  EXPECT_TRUE(ParseSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), settings));
  return settings;
}

// Every field set to something recognisable.
std::string FullRecord() {
  test::ByteWriter w;
  w.U32(2).U32(11).U32(12).Text("Title").Text("Info text").U32(1).Text("About").Text("%Temp%\\out");
  w.Text("setup.exe|/quiet").U32(1).U32(1).Text("i1").Text("cmd|-x").Text("i2").Text("i3").U32(13).U32(14);
  return w.bytes();
}

TEST(SettingsTest, FieldsInOrder) {
  SfxSettings s = Parse(FullRecord());
  EXPECT_EQ(s.mode, 2u);
  EXPECT_EQ(s.ignoredA, 11u);
  EXPECT_EQ(s.ignoredB, 12u);
  EXPECT_EQ(s.title, "Title");
  EXPECT_EQ(s.infoText, "Info text");
  EXPECT_EQ(s.infoStyle, 1u);
  EXPECT_EQ(s.aboutText, "About");
  EXPECT_EQ(s.defaultFolder, "%Temp%\\out");
  EXPECT_EQ(s.runProgram, "setup.exe|/quiet");
  EXPECT_EQ(s.overwriteOption, 1u);
  EXPECT_EQ(s.silent, 1u);
  EXPECT_EQ(s.ignoredText1, "i1");
  EXPECT_EQ(s.command, "cmd|-x");
  EXPECT_EQ(s.ignoredText2, "i2");
  EXPECT_EQ(s.ignoredText3, "i3");
  EXPECT_EQ(s.ignoredC, 13u);
  EXPECT_EQ(s.ignoredD, 14u);
}

TEST(SettingsTest, EmptyRecordIs68Bytes) {
  test::ByteWriter w;
  for (int field = 0; field < 17; ++field) w.U32(0);
  ASSERT_EQ(w.bytes().size(), kEmptySettingsRecordSize);
  ASSERT_EQ(kEmptySettingsRecordSize, 68u);
  SfxSettings s = Parse(w.bytes() + "trailing archive bytes");
  EXPECT_EQ(s.mode, 0u);
  EXPECT_TRUE(s.title.empty());
  EXPECT_TRUE(s.infoText.empty());
  EXPECT_TRUE(s.command.empty());
  EXPECT_EQ(s.ignoredD, 0u);
}

// A length beyond a text's cap would have the rest of the text read as the fields after it (a title
// could switch on silent mode); such a record is refused as a whole.
TEST(SettingsTest, LengthBeyondItsCapRejectsTheRecord) {
  struct Row {
    size_t field;  // which of the nine texts
    size_t length;
    bool accepted;
  } rows[] = {
      {0, kSettingsTextCap, true},      {0, kSettingsTextCap + 1, false},
      {1, kSettingsInfoTextCap, true},  {1, kSettingsInfoTextCap + 1, false},
      {4, kSettingsTextCap + 1, false}, {8, 0x7fffffff, false},
  };
  for (const Row& row : rows) {
    test::ByteWriter w;
    w.U32(0).U32(0).U32(0);
    const size_t textFieldsBeforeStyle = 2;
    for (size_t text = 0; text < kSettingsTextCount; ++text) {
      if (text == textFieldsBeforeStyle) w.U32(0);  // the info style sits between the texts
      if (text == 5) w.U32(0).U32(1);               // overwrite option, silent
      if (text == row.field) {
        w.Text(std::string(std::min<size_t>(row.length, 5000), 'a'), int32_t(row.length));
      } else {
        w.Text("");
      }
    }
    SfxSettings settings;
    settings.title = "stale";
    const std::string bytes = w.bytes();
    EXPECT_EQ(ParseSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), settings), row.accepted)
        << row.field << " " << row.length;
    if (!row.accepted) {
      EXPECT_EQ(settings.silent, 0u) << "nothing of a refused record is kept";
    }
  }
}

TEST(SettingsTest, NegativeLengthReadsNothing) {
  test::ByteWriter w;
  w.U32(0).U32(0).U32(0).Text("", -5).Text("info").U32(2);
  SfxSettings s = Parse(w.bytes());
  EXPECT_TRUE(s.title.empty());
  EXPECT_EQ(s.infoText, "info");
  EXPECT_EQ(s.infoStyle, 2u);

  test::ByteWriter huge;
  huge.U32(0).U32(0).U32(0).Text("", int32_t(0x80000000u)).Text("ok");
  EXPECT_EQ(Parse(huge.bytes()).infoText, "ok");
}

TEST(SettingsTest, ZeroByteEndsText) {
  test::ByteWriter w;
  w.U32(0).U32(0).U32(0).Text(std::string("ab\0cd", 5)).Text("next");
  SfxSettings s = Parse(w.bytes());
  EXPECT_EQ(s.title, "ab");
  EXPECT_EQ(s.infoText, "next");
}

TEST(SettingsTest, TruncatedRecords) {
  const std::string full = FullRecord();
  // Every prefix parses; what is there is read, the rest stays zero or empty.
  for (size_t size = 0; size <= full.size(); ++size) {
    SfxSettings s = Parse(full.substr(0, size));
    EXPECT_EQ(s.mode, size >= 1 ? 2u : 0u) << size;
    EXPECT_EQ(s.ignoredD, size > full.size() - 4 ? 14u : 0u) << size;
  }
  // Cut inside the title's text: the bytes there are kept, later fields are empty.
  SfxSettings s = Parse(full.substr(0, 12 + 4 + 3));
  EXPECT_EQ(s.title, "Tit");
  EXPECT_TRUE(s.infoText.empty());
  EXPECT_EQ(s.infoStyle, 0u);
  // Cut inside a u32: the bytes present are its low bytes.
  s = Parse(full.substr(0, 5));
  EXPECT_EQ(s.ignoredA, 11u);
  SfxSettings none;
  EXPECT_TRUE(ParseSettings(nullptr, 100, none));
  EXPECT_EQ(none.mode, 0u);
}

}  // namespace
}  // namespace kvr
