// Reads the settings of a self-extractor from its payload, found where the self-extractor itself
// looks for it; used to show them beside the archive's entries.
#pragma once

#include <optional>
#include <string>

#include "format/settings_record.h"

namespace kvr::tool {

// The settings, or nullopt when `path` carries no payload (a plain archive) or an unreadable one.
std::optional<SfxSettings> ReadSelfExtractorSettings(const std::string& path);

}  // namespace kvr::tool
