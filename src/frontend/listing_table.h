// The table of an archive's entries, as `kvr l` prints it and as a self-extractor shows its own
// contents: sizes, method, flags, time, CRC, attributes (or permission bits) and names made safe for a
// terminal.
#pragma once

#include <string>
#include <vector>

#include "engine/file_entry.h"
#include "util/dos_time.h"

namespace kvr {

struct Listing {
  std::string archive;
  std::string comment;
  bool solid = false;
  bool multiVolume = false;
  std::vector<FileEntry> entries;
};

std::string FormatListingTable(const Listing& listing);

// "YYYY-MM-DD HH:MM:SS" (separator ' ') or ISO "YYYY-MM-DDTHH:MM:SS" (separator 'T'); empty when the
// time cannot be expressed.
std::string FormatCivil(const CivilTime& time, char separator);
// The entry's modification time, local: the file times of its "PHKV" block when it has them (they
// keep the seconds exact), else the MS-DOS time. Empty when it cannot be expressed.
std::string ModifiedText(const FileEntry& entry, char separator);
// A stored name ('\' separators) as the user writes it ('/' separators), safe to print.
std::string DisplayName(std::string_view storedName);

}  // namespace kvr
