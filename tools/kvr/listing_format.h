// The two forms of `kvr l`: a table for people and a JSON object for programs. Both take the entries
// as the engine lists them ('\' separators, directories ending in '\'); both show '/' separators.
#pragma once

#include <string>
#include <vector>

#include "engine/file_entry.h"
#include "frontend/listing_table.h"

namespace kvr::tool {

using kvr::FormatListingTable;
using kvr::Listing;

// Invalid UTF-8 in names or the comment is replaced, never a reason to fail.
std::string FormatListingJson(const Listing& listing);

}  // namespace kvr::tool
