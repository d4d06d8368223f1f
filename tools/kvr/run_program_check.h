// Whether the program a self-extractor starts after extracting is one of the files it carries. The
// program is looked up the way the self-extractor finds it: below the target folder, with '\' or '/'
// between folders, its parameters split off in mode 0.
#pragma once

#include <string>
#include <vector>

#include "format/settings_record.h"

namespace kvr::tool {

// The run-after program as a name below the target folder: '/' separators, no empty or "." parts.
// Empty when there is no program, or when it names a folder or leaves the target folder ("..").
std::string RunProgramBelowTarget(const SfxSettings& settings);

// True when `fileNames` (stored names of the packed files, '\' or '/' separators) holds `program`.
bool IsPackedFile(const std::string& program, const std::vector<std::string>& fileNames);

}  // namespace kvr::tool
