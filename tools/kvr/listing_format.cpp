// Listing output. Times are local: the file times of the "PHKV" block when the entry has them (they
// keep the seconds exact), else the MS-DOS time.
#include "kvr/listing_format.h"

#include <cinttypes>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "kvr/display_text.h"
#include "platform/attributes.h"

namespace kvr::tool {
namespace {

std::string ModifiedText(const FileEntry& entry, char separator) {
  CivilTime time;
  const bool ok = entry.hasFileTimes ? FileTimeToCivil(entry.writeTime, time)
                                     : DosToCivil(DosDateTime::FromPacked(entry.dosTime), time);
  return ok ? FormatCivil(time, separator) : std::string();
}

// "DRHSA" with '.' for each attribute that is not set.
std::string AttributeLetters(uint32_t attributes) {
  const struct {
    uint32_t bit;
    char letter;
  } kLetters[] = {{kAttrDirectory, 'D'}, {kAttrReadOnly, 'R'}, {kAttrHidden, 'H'}, {kAttrSystem, 'S'},
                  {kAttrArchive, 'A'}};
  std::string text;
  for (const auto& l : kLetters) text += (attributes & l.bit) ? l.letter : '.';
  return text;
}

std::string SlashName(const std::string& storedName) {
  std::string name = storedName;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

}  // namespace

std::string FormatListingTable(const Listing& listing) {
  std::string out = "Archive: " + Printable(listing.archive) + "\n";
  if (listing.solid || listing.multiVolume)
    out += std::string(listing.solid ? "solid" : "") + (listing.solid && listing.multiVolume ? ", " : "") +
           (listing.multiVolume ? "multi-volume" : "") + "\n";
  if (!listing.comment.empty()) out += "Comment: " + Printable(listing.comment, true) + "\n";
  out += "\n        Size       Packed Method  Flags  Modified             CRC      Attr   Name\n";
  out += "------------ ------------ ------ ------ ------------------- -------- ------ ----\n";
  uint64_t size = 0, packed = 0;
  size_t files = 0, folders = 0;
  char line[160];
  for (const FileEntry& entry : listing.entries) {
    const bool folder = entry.IsDirectory();
    char crc[16] = "--------";
    if (!folder) std::snprintf(crc, sizeof crc, "%08" PRIx32, entry.crc);
    std::snprintf(line, sizeof line, "%12" PRIu64 " %12" PRIu64 " %6" PRIu32 " 0x%04" PRIx32 " %-19s %s %-6s ",
                  entry.unpackedSize, entry.packedSize, entry.method, entry.flags & 0xFFFF,
                  ModifiedText(entry, ' ').c_str(), crc, AttributeLetters(entry.attributes).c_str());
    out += line + DisplayName(entry.name) + (entry.encryption != 0 ? " *" : "") + "\n";
    size += entry.unpackedSize;
    packed += entry.packedSize;
    (folder ? folders : files)++;
  }
  out += "------------ ------------\n";
  std::snprintf(line, sizeof line, "%12" PRIu64 " %12" PRIu64 "  %zu file(s), %zu folder(s)\n", size, packed, files,
                folders);
  return out + line;
}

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
