// Settings a self-extractor accepts but cannot act on: each one makes a sentence that `kvr sfx` prints
// as a warning, so the author learns it while the self-extractor can still be rebuilt.
#pragma once

#include <string>
#include <vector>

#include "format/settings_record.h"

namespace kvr::tool {

// `assigned` names the fields (by their settings-file names) that a settings file or a flag set, so
// that a value given on purpose can be told from a default. One sentence per setting without effect.
std::vector<std::string> SettingsWarnings(const SfxSettings& settings, const std::vector<std::string>& assigned);

}  // namespace kvr::tool
