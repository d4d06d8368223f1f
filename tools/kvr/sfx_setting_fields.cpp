// One table drives the settings file and the flags, so the two cannot drift apart. Texts are not
// checked against their caps here: the self-extractor builder refuses an over-long text as it writes.
#include "kvr/sfx_setting_fields.h"

#include <array>
#include <limits>

namespace kvr::tool {
namespace {

constexpr SettingKind kNumber = SettingKind::Number;
constexpr SettingKind kText = SettingKind::Text;
constexpr SettingKind kSwitch = SettingKind::Switch;

const std::array<SettingField, 17> kFields = {{
    {"mode", "mode", kNumber, false,
     "0 standard (--run is \"program|parameters\"); 2: parameters from --command, files always replaced",
     &SfxSettings::mode, nullptr},
    {"ignoredA", "ignored-a", kNumber, true, "First unused number", &SfxSettings::ignoredA, nullptr},
    {"ignoredB", "ignored-b", kNumber, true, "Second unused number", &SfxSettings::ignoredB, nullptr},
    {"title", "title", kText, false, "Caption of the info box (at most 255 bytes)", nullptr, &SfxSettings::title},
    {"infoText", "info", kText, false, "Message shown when the dialog opens (at most 4095 bytes)", nullptr,
     &SfxSettings::infoText},
    {"infoStyle", "info-style", kNumber, false,
     "Buttons of the info box: 0 OK, 1 Yes and No, 2 OK and Cancel", &SfxSettings::infoStyle, nullptr},
    {"aboutText", "about", kText, false, "Text shown in the about box (at most 255 bytes)", nullptr,
     &SfxSettings::aboutText},
    {"defaultFolder", "folder", kText, false,
     "Target folder proposed, may start with a placeholder such as %Temp% (at most 255 bytes)", nullptr,
     &SfxSettings::defaultFolder},
    {"runProgram", "run", kText, false,
     "Program to start after extraction, relative to the target folder (at most 255 bytes)",
     nullptr, &SfxSettings::runProgram},
    {"overwriteOption", "overwrite", kSwitch, false, "Replace existing files (the dialog shows it checked)",
     &SfxSettings::overwriteOption, nullptr},
    {"silent", "silent", kSwitch, false, "Extract at once: no dialog, no messages", &SfxSettings::silent,
     nullptr},
    {"ignoredText1", "ignored-text1", kText, true, "First unused text", nullptr, &SfxSettings::ignoredText1},
    {"command", "command", kText, false, "In mode 2: \"text|parameters\"; the parameters go to the program",
     nullptr, &SfxSettings::command},
    {"ignoredText2", "ignored-text2", kText, true, "Second unused text", nullptr, &SfxSettings::ignoredText2},
    {"ignoredText3", "ignored-text3", kText, true, "Third unused text", nullptr, &SfxSettings::ignoredText3},
    {"ignoredC", "ignored-c", kNumber, true, "Third unused number", &SfxSettings::ignoredC, nullptr},
    {"ignoredD", "ignored-d", kNumber, true, "Fourth unused number", &SfxSettings::ignoredD, nullptr},
}};

// Digits only: no sign, no blanks, no '+' and no hex. Leading zeros are allowed.
std::optional<uint32_t> ParseNumber(std::string_view text) {
  // At most ten digits keeps the running value far inside uint64_t, so the range test can wait
  // until after the loop. For example, 9999999999 passes the length test and is then refused as
  // above 4294967295.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint64_t(c - '0');
  }
  if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return uint32_t(value);
}

// The blanks are space, tab and carriage return, so lines from a file with CRLF endings lose their
// '\r'. A text of only blanks yields an empty view.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The name is whatever stands before the first '='. A '+' ending it, before trimming, makes the
// line an append, so "infoText += more" and "infoText+=more" both append.
std::optional<std::string> ApplyLine(SfxSettings& settings, std::string_view line,
                                     std::vector<std::string>* assigned) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return "expected name = value";
  std::string_view name = line.substr(0, equals);
  const bool append = !name.empty() && name.back() == '+';
  if (append) name.remove_suffix(1);
  name = Trim(name);
  const SettingField* field = FindSettingField(name);
  if (field == nullptr) return "unknown setting '" + std::string(name) + "'";
  const std::string_view value = Trim(line.substr(equals + 1));
  // The name is recorded before the value is checked, so a line whose value is refused still
  // counts as assigned.
  if (assigned != nullptr) assigned->push_back(field->name);
  if (!append) return SetSettingField(settings, *field, value);
  // Switch fields end up here as well, since only text fields can be appended to.
  if (field->kind != SettingKind::Text) return "'+=' adds a line to a text; " + std::string(name) + " is a number";
  std::string& text = settings.*(field->text);
  // The first appended line gets no leading newline. For example, "infoText += a" then "infoText
  // += b" on an empty text give "a\nb".
  if (!text.empty()) text += '\n';
  text += value;
  return std::nullopt;
}

}  // namespace

// The rows are handed out in table order, which is the record's field order.
std::span<const SettingField> SettingFields() { return kFields; }

// This compares only the settings-file names, never the flag names, and is case-sensitive. It is a
// linear scan over the seventeen rows.
const SettingField* FindSettingField(std::string_view name) {
  for (const SettingField& field : kFields)
    if (name == field.name) return &field;
  return nullptr;
}

// Switches take the number path, so any value from 0 to 4294967295 is stored, not just 0 and 1.
std::optional<std::string> SetSettingField(SfxSettings& settings, const SettingField& field, std::string_view value) {
  if (field.kind == SettingKind::Text) {
    settings.*(field.text) = std::string(value);
    return std::nullopt;
  }
  const std::optional<uint32_t> number = ParseNumber(value);
  if (!number) return "expected a number from 0 to 4294967295, not '" + std::string(value) + "'";
  settings.*(field.number) = *number;
  return std::nullopt;
}

std::optional<std::string> ApplySettingsText(SfxSettings& settings, std::string_view text,
                                             std::vector<std::string>* assigned) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // editors' UTF-8 mark
  size_t lineNumber = 0;
  while (!text.empty()) {
    // Counting starts at 1 and includes blank and comment lines, so the number in an error matches
    // the line as an editor shows it.
    ++lineNumber;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without '\n' is consumed whole, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string_view content = Trim(line);
    // A comment mark counts only as the first non-blank character, so a '#' after a value stays
    // part of that value.
    if (content.empty() || content.front() == '#' || content.front() == ';') continue;
    // Applying stops at the first bad line. Fields set by earlier lines stay in settings.
    if (std::optional<std::string> error = ApplyLine(settings, line, assigned))
      return "line " + std::to_string(lineNumber) + ": " + *error;
  }
  return std::nullopt;
}

}  // namespace kvr::tool
