// The listing table. Every text from the archive passes through TerminalSafe before it is printed.
// The attribute column shows an entry's stored permission bits when it has them, else its attributes.
#include "frontend/listing_table.h"

#include <cinttypes>
#include <cstdio>

#include "platform/attributes.h"
#include "util/terminal_text.h"

namespace kvr {
namespace {

// "DRHSA" with '.' for each attribute that is not set.
std::string AttributeLetters(uint32_t attributes) {
  // Each attribute bit maps to one letter in a fixed order, so the result is always five
  // characters; for example, a read-only file with the archive bit gives ".R..A".
  const struct {
    uint32_t bit;
    char letter;
  } kLetters[] = {{kAttrDirectory, 'D'}, {kAttrReadOnly, 'R'}, {kAttrHidden, 'H'}, {kAttrSystem, 'S'},
                  {kAttrArchive, 'A'}};
  std::string text;
  for (const auto& l : kLetters) text += (attributes & l.bit) ? l.letter : '.';
  return text;
}

// "drwxr-xr-x": the type, then read, write and execute for owner, group and others; a set-user-ID,
// set-group-ID or sticky bit shows in the execute place ('s', 't', or 'S', 'T' without execute).
std::string PermissionLetters(bool folder, uint32_t permissions) {
  // Index i walks owner, group and others: shifts 6, 3 and 0 pick that class's rwx triple, and the
  // special bit paired with it is set-user-ID, set-group-ID and sticky, in that order.
  constexpr uint32_t kSpecialBits[] = {04000, 02000, 01000};
  constexpr char kSpecialLetters[] = {'s', 's', 't'};
  constexpr unsigned kClassShift[] = {6, 3, 0};
  std::string text(1, folder ? 'd' : '-');
  for (int i = 0; i < 3; ++i) {
    const uint32_t bits = (permissions >> kClassShift[i]) & 07;
    text += (bits & 04) ? 'r' : '-';
    text += (bits & 02) ? 'w' : '-';
    const bool execute = bits & 01;
    // Example: 04755 gives "-rwsr-xr-x", and 01644 gives "-rw-r--r-T", because others lack execute
    // there, so the special letter is shifted to upper case.
    if (permissions & kSpecialBits[i])
      text += execute ? kSpecialLetters[i] : char(kSpecialLetters[i] - 'a' + 'A');
    else
      text += execute ? 'x' : '-';
  }
  return text;
}

}  // namespace

std::string FormatCivil(const CivilTime& time, char separator) {
  // Only years 0..9999 fit the four-digit field; any other year gives empty text, the same as a
  // time that cannot be expressed.
  if (time.year < 0 || time.year > 9999) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", time.year, time.month, time.day, separator,
                time.hour, time.minute, time.second);
  return text;
}

std::string ModifiedText(const FileEntry& entry, char separator) {
  CivilTime time;
  // A failed conversion from either source gives empty text rather than a wrong date.
  const bool ok = entry.hasFileTimes ? FileTimeToCivil(entry.writeTime, time)
                                     : DosToCivil(DosDateTime::FromPacked(entry.dosTime), time);
  return ok ? FormatCivil(time, separator) : std::string();
}

std::string DisplayName(std::string_view storedName) {
  // The view cannot be edited, so a copy is made; separators are swapped first, and TerminalSafe
  // then replaces line breaks so each entry stays on one table row.
  std::string name(storedName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return TerminalSafe(name, LineBreaks::Replace);
}

std::string FormatListingTable(const Listing& listing) {
  // Line breaks in the archive name are replaced so it stays on one line, while the comment below
  // keeps its own line breaks.
  std::string out = "Archive: " + TerminalSafe(listing.archive, LineBreaks::Replace) + "\n";
  // With both flags the line reads "solid, multi-volume"; with one flag it shows just that word;
  // with neither, no line is printed.
  if (listing.solid || listing.multiVolume)
    out += std::string(listing.solid ? "solid" : "") + (listing.solid && listing.multiVolume ? ", " : "") +
           (listing.multiVolume ? "multi-volume" : "") + "\n";
  if (!listing.comment.empty()) out += "Comment: " + TerminalSafe(listing.comment, LineBreaks::Keep) + "\n";
  out += "\n        Size       Packed Method  Flags  Modified             CRC      Attributes Name\n";
  out += "------------ ------------ ------ ------ ------------------- -------- ---------- ----\n";
  uint64_t size = 0, packed = 0;
  size_t files = 0, folders = 0;
  char line[160];
  for (const FileEntry& entry : listing.entries) {
    const bool folder = entry.IsDirectory();
    // Folders show eight dashes in the CRC column; files print the CRC as eight hex digits.
    char crc[16] = "--------";
    if (!folder) std::snprintf(crc, sizeof crc, "%08" PRIx32, entry.crc);
    const std::string attributes = entry.hasPermissions ? PermissionLetters(folder, entry.permissions)
                                                        : AttributeLetters(entry.attributes);
    // The widths match the header: 12, 12 and 6 columns, "0x" plus four hex digits of the low 16
    // flag bits, 19 for the time (an empty time pads to blanks), then the CRC and 10 for
    // attributes (five letters padded, or ten permission letters filling it).
    std::snprintf(line, sizeof line, "%12" PRIu64 " %12" PRIu64 " %6" PRIu32 " 0x%04" PRIx32 " %-19s %s %-10s ",
                  entry.unpackedSize, entry.packedSize, entry.method, entry.flags & 0xFFFF,
                  ModifiedText(entry, ' ').c_str(), crc, attributes.c_str());
    // Encrypted entries get " *" after their name.
    out += line + DisplayName(entry.name) + (entry.encryption != 0 ? " *" : "") + "\n";
    // The totals add every entry's sizes, folders included, in 64-bit sums.
    size += entry.unpackedSize;
    packed += entry.packedSize;
    (folder ? folders : files)++;
  }
  out += "------------ ------------\n";
  std::snprintf(line, sizeof line, "%12" PRIu64 " %12" PRIu64 "  %zu file(s), %zu folder(s)\n", size, packed, files,
                folders);
  return out + line;
}

}  // namespace kvr
