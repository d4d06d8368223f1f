// The JSON form of a listing, its times from ModifiedText like the table's, and the lines that show a
// self-extractor's settings in the table form.
#include "kvr/listing_format.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "kvr/display_text.h"

namespace kvr::tool {
namespace {

// Turns every '\' the engine stores into '/', so "docs\a.txt" becomes "docs/a.txt", and a
// directory's trailing '\' becomes a trailing '/'.
std::string SlashName(const std::string& storedName) {
  std::string name = storedName;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// "0755" for stored permission bits, null for an entry without them.
nlohmann::ordered_json PermissionsJson(const FileEntry& entry) {
  if (!entry.hasPermissions) return nullptr;
  char text[8];
  // Four octal digits with leading zeros: permission bits 493 print as "0755" and 420 as "0644".
  std::snprintf(text, sizeof text, "%04o", unsigned(entry.permissions));
  return text;
}

}  // namespace

std::string FormatSelfExtractorLines(const SfxSettings& settings) {
  // Each setting goes through Printable before it enters the text; an empty run-after program
  // reads "(nothing)" rather than a blank.
  return "Self-extractor\n"
         "  Title:      " + Printable(settings.title) + "\n"
         "  Folder:     " + Printable(settings.defaultFolder) + "\n"
         "  Runs after: " + (settings.runProgram.empty() ? std::string("(nothing)") : Printable(settings.runProgram)) +
         "\n"
         "  Silent:     " + (settings.silent != 0 ? "yes" : "no") + "\n\n";
}

std::string FormatListingJson(const Listing& listing, const std::optional<SfxSettings>& selfExtractor) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const FileEntry& entry : listing.entries) {
    // An empty ModifiedText result is written as null rather than "", so a reader can tell a
    // missing time from a real one.
    const std::string modified = ModifiedText(entry, 'T');
    entries.push_back({
        {"name", SlashName(entry.name)},
        {"size", entry.unpackedSize},
        {"packedSize", entry.packedSize},
        {"method", entry.method},
        {"flags", entry.flags},
        {"crc", entry.crc},
        {"attributes", entry.attributes},
        {"permissions", PermissionsJson(entry)},
        {"dosTime", entry.dosTime},
        {"modified", modified.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(modified)},
        {"isDirectory", entry.IsDirectory()},
        {"encrypted", entry.encryption != 0},
    });
  }
  // ordered_json keeps insertion order, so the keys come out as written here, then selfExtractor
  // when present, and entries last.
  nlohmann::ordered_json root = {
      {"archive", listing.archive},
      {"comment", listing.comment},
      {"solid", listing.solid},
      {"multiVolume", listing.multiVolume},
  };
  if (selfExtractor) {
    root["selfExtractor"] = {
        {"title", selfExtractor->title},
        {"folder", selfExtractor->defaultFolder},
        {"runAfter", selfExtractor->runProgram},
        {"silent", selfExtractor->silent != 0},
    };
  }
  root["entries"] = std::move(entries);
  // The output has a two-space indent and leaves non-ASCII bytes as UTF-8 (ensure_ascii false).
  // The replace handler writes U+FFFD for invalid UTF-8 instead of letting dump throw.
  return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace kvr::tool
