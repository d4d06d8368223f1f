// The settings record that the archiver writes behind the language text: seventeen fields in a fixed
// order, integers as 4 little-endian bytes, texts as a 4-byte length and that many bytes, cut to a cap.
// The order lives in VisitSettingsFields(), which the stub's reader and the archiver's writer share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvr {

inline constexpr size_t kSettingsTextCap = 255;
inline constexpr size_t kSettingsInfoTextCap = 4095;
// Eight integers, nine length fields, and every text at its cap: the most one record can occupy.
inline constexpr size_t kSettingsIntegerCount = 8;
inline constexpr size_t kSettingsTextCount = 9;
inline constexpr size_t kEmptySettingsRecordSize = 4 * (kSettingsIntegerCount + kSettingsTextCount);
inline constexpr size_t kMaxSettingsRecordSize =
    kEmptySettingsRecordSize + 8 * kSettingsTextCap + kSettingsInfoTextCap;

// Texts hold the stored bytes (system code page) up to the first zero byte.
struct SfxSettings {
  uint32_t mode = 0;
  uint32_t ignoredA = 0;
  uint32_t ignoredB = 0;
  std::string title;
  std::string infoText;
  uint32_t infoStyle = 0;
  std::string aboutText;
  std::string defaultFolder;
  std::string runProgram;
  uint32_t overwriteOption = 0;
  uint32_t silent = 0;
  std::string ignoredText1;
  std::string command;
  std::string ignoredText2;
  std::string ignoredText3;
  uint32_t ignoredC = 0;
  uint32_t ignoredD = 0;
};

// Calls visit.Integer(field) for each integer and visit.Text(field, cap, name) for each text of
// `settings` (an SfxSettings, const or not) in record order; `name` says what the text is for.
template <typename Settings, typename Visitor>
void VisitSettingsFields(Settings& settings, Visitor& visit) {
  visit.Integer(settings.mode);
  visit.Integer(settings.ignoredA);
  visit.Integer(settings.ignoredB);
  visit.Text(settings.title, kSettingsTextCap, "title");
  visit.Text(settings.infoText, kSettingsInfoTextCap, "info");
  visit.Integer(settings.infoStyle);
  visit.Text(settings.aboutText, kSettingsTextCap, "about");
  visit.Text(settings.defaultFolder, kSettingsTextCap, "default folder");
  visit.Text(settings.runProgram, kSettingsTextCap, "run-after program");
  visit.Integer(settings.overwriteOption);
  visit.Integer(settings.silent);
  visit.Text(settings.ignoredText1, kSettingsTextCap, "first unused");
  visit.Text(settings.command, kSettingsTextCap, "command");
  visit.Text(settings.ignoredText2, kSettingsTextCap, "second unused");
  visit.Text(settings.ignoredText3, kSettingsTextCap, "third unused");
  visit.Integer(settings.ignoredC);
  visit.Integer(settings.ignoredD);
}

// Parses a record from the bytes that follow the language text into `settings`. A length of 0 or below
// reads nothing. A record cut off early leaves the partly read field with its missing bytes zero and
// every later field zero or empty; that is not an error. False when a text's length exceeds its cap:
// the fields after it could not be told apart from its bytes, so the record is unreadable.
bool ParseSettings(const uint8_t* data, size_t size, SfxSettings& settings);

}  // namespace kvr
