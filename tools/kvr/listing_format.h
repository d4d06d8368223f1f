// The two forms of `kvr l`: a table for people and a JSON object for programs. Both take the entries
// as the engine lists them ('\' separators, directories ending in '\'); both show '/' separators.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/file_entry.h"
#include "format/settings_record.h"
#include "frontend/listing_table.h"

namespace kvr::tool {

using kvr::FormatListingTable;
using kvr::Listing;

// Invalid UTF-8 in names or the comment is replaced, never a reason to fail. A self-extractor's
// settings add the object "selfExtractor" (title, folder, runAfter, silent).
std::string FormatListingJson(const Listing& listing, const std::optional<SfxSettings>& selfExtractor);

// The lines that show a self-extractor's settings above the table of its entries.
std::string FormatSelfExtractorLines(const SfxSettings& settings);

}  // namespace kvr::tool
