// The seventeen settings of a self-extractor in text form: the names a settings file uses (the record's
// field names), the flags of `kvr sfx` that set the same fields, and the parsers for both.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/settings_record.h"

namespace kvr::tool {

enum class SettingKind {
  Number,  // decimal 0..4294967295
  Text,
  Switch,  // a number in a settings file; a flag and its "--no-" form on the command line
};

struct SettingField {
  const char* name;  // as in a settings file
  const char* flag;  // long option of `kvr sfx`, without "--"
  SettingKind kind;
  bool unused;       // read by the stub and ignored; its flag is listed apart
  const char* help;
  uint32_t SfxSettings::*number;
  std::string SfxSettings::*text;
};

// In record order.
std::span<const SettingField> SettingFields();
const SettingField* FindSettingField(std::string_view name);

// Sets one field from text (a text is taken as it stands). A sentence saying what is wrong when the
// value is not a number the field can hold.
std::optional<std::string> SetSettingField(SfxSettings& settings, const SettingField& field, std::string_view value);

// Applies a settings file: "name = value" lines with the field names, blanks around both trimmed;
// "name += value" adds a line to a text (infoText may span lines); empty lines and lines starting with
// '#' or ';' are skipped. A sentence naming the line for the first line that cannot be used.
// `assigned`, when given, receives the name of each field a line sets.
std::optional<std::string> ApplySettingsText(SfxSettings& settings, std::string_view text,
                                             std::vector<std::string>* assigned = nullptr);

}  // namespace kvr::tool
