// Names of the later volumes of a multi-volume set: the first volume's name with its extension
// replaced by .001, .002, ... .010 ... .100 (appended when the name has none).
#pragma once

#include <string>
#include <string_view>

namespace kvr {

// Volume k (k >= 1) of the set whose first volume is firstPath; the folder part is kept.
std::string VolumeFilePath(std::string_view firstPath, unsigned k);

}  // namespace kvr
