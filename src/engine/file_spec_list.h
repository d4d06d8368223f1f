// Selection of entries: pattern lists (include and exclude), the attribute/date/size filter, and the
// entry lists that listings fill. Patterns use '\' between folders and match case-insensitively.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_entry.h"

namespace kvr {

inline constexpr int kPatternList = 0;
inline constexpr int kEntryList = 1;

// One list type for both uses: patterns (kind 0) or copies of entries (kind 1).
class FileSpecList {
 public:
  explicit FileSpecList(int kind) : kind_(kind) {}
  int Kind() const { return kind_; }
  void AddPattern(std::string_view pattern) { patterns_.emplace_back(pattern); }
  const std::vector<std::string>& Patterns() const { return patterns_; }
  void AppendEntry(const FileEntry& entry) { entries_.push_back(entry); }
  std::vector<FileEntry>& Entries() { return entries_; }
  const std::vector<FileEntry>& Entries() const { return entries_; }

 private:
  int kind_;
  std::vector<std::string> patterns_;
  std::vector<FileEntry> entries_;
};

#pragma pack(push, 4)  // the record is 68 bytes: its 64-bit sizes sit on 4-byte boundaries
struct SelectionFilter {
  enum Test : uint32_t {
    kAttributes = 0x01, kBefore = 0x02, kAfter = 0x04, kBetweenDates = 0x08,
    kSmaller = 0x10, kLarger = 0x20, kBetweenSizes = 0x40,
  };
  uint32_t tests = 0;
  uint32_t wantArchive = 0, wantReadOnly = 0, wantSystem = 0, wantHidden = 0, wantCompressed = 0,
           wantEncrypted = 0, wantOffline = 0, wantReparsePoint = 0, wantSparse = 0, wantTemporary = 0;
  int32_t dateA = 0;  // MS-DOS date-times, compared as signed numbers
  int32_t dateB = 0;
  uint64_t sizeA = 0;
  uint64_t sizeB = 0;
};
#pragma pack(pop)
static_assert(sizeof(SelectionFilter) == 68);

// An installed filter: the caller's record and the attribute mask built from its wishes.
struct InstalledFilter {
  SelectionFilter filter;
  uint32_t attributeMask = 0;
};
InstalledFilter InstallFilter(const SelectionFilter& filter);
bool PassesFilter(const InstalledFilter& filter, const FileEntry& entry);

// The first pattern of the list that matches the (normalized) entry name; false for an empty list.
bool MatchesList(std::string_view entryName, const FileSpecList& list);
// Include list matched, exclude list (if any) not matched, filter (if any) passed.
bool IsSelected(const FileEntry& entry, const FileSpecList& includes, const FileSpecList* excludes,
                const InstalledFilter* filter);

// The entries an operation works on: none without an include list.
struct EntrySelection {
  const FileSpecList* includes = nullptr;
  const FileSpecList* excludes = nullptr;
  const InstalledFilter* filter = nullptr;

  bool Matches(const FileEntry& entry) const {
    return includes != nullptr && IsSelected(entry, *includes, excludes, filter);
  }
};

}  // namespace kvr
