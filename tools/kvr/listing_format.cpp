// The JSON form of a listing; its times come from ModifiedText, like the table's.
#include "kvr/listing_format.h"

#include <nlohmann/json.hpp>

namespace kvr::tool {
namespace {

std::string SlashName(const std::string& storedName) {
  std::string name = storedName;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

}  // namespace

std::string FormatListingJson(const Listing& listing) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const FileEntry& entry : listing.entries) {
    const std::string modified = ModifiedText(entry, 'T');
    entries.push_back({
        {"name", SlashName(entry.name)},
        {"size", entry.unpackedSize},
        {"packedSize", entry.packedSize},
        {"method", entry.method},
        {"flags", entry.flags},
        {"crc", entry.crc},
        {"attributes", entry.attributes},
        {"dosTime", entry.dosTime},
        {"modified", modified.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(modified)},
        {"isDirectory", entry.IsDirectory()},
        {"encrypted", entry.encryption != 0},
    });
  }
  nlohmann::ordered_json root = {
      {"archive", listing.archive},
      {"comment", listing.comment},
      {"solid", listing.solid},
      {"multiVolume", listing.multiVolume},
      {"entries", std::move(entries)},
  };
  return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace kvr::tool
