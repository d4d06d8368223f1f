// Matching entry names against pattern lists, and the attribute/date/size filter.
#include "engine/file_spec_list.h"
#include "platform/attributes.h"
#include "util/path.h"

namespace kvr {
namespace {

// Decides whether an entry is selected. Its name must match an include pattern and no exclude
// pattern, and the entry must then pass the optional attribute, date and size filter. Names and
// patterns are upper-cased and split into folder and file name before wildcard matching, so
// matching ignores case. InstallFilter folds the filter's attribute switches into one mask once,
// and PassesFilter applies that mask to each entry.
struct SplitName {
  std::string folder;
  std::string name;
};

SplitName SplitUpper(std::string_view text) {
  std::string upper(text);
  UpperCase(upper);
  return {CopyFolderPart(upper, kWindowsPaths), CopyFileName(upper, kWindowsPaths)};
}

bool MatchesPattern(const SplitName& entry, std::string_view pattern) {
  const SplitName p = SplitUpper(pattern);
  if (!MatchWildcard(entry.name, p.name)) return false;
  // A pattern whose name starts with '*' reaches into the folders below its own.
  if (!p.name.empty() && p.name[0] == '*') return p.folder.empty() || entry.folder.starts_with(p.folder);
  // Otherwise the folder parts must be equal, so a pattern naming no folder matches only entries
  // whose folder part is also empty.
  return entry.folder == p.folder;
}

}  // namespace

bool MatchesList(std::string_view entryName, const FileSpecList& list) {
  SplitName entry = SplitUpper(entryName);
  // Only the entry's folder loses its root; patterns are compared as given.
  entry.folder = StripRoot(entry.folder, kWindowsPaths);
  for (const std::string& pattern : list.Patterns())
    if (MatchesPattern(entry, pattern)) return true;
  return false;
}

InstalledFilter InstallFilter(const SelectionFilter& filter) {
  struct Wish {
    uint32_t SelectionFilter::*field;
    uint32_t attribute;
  };
  static constexpr Wish kWishes[] = {
      {&SelectionFilter::wantArchive, kAttrArchive},
      {&SelectionFilter::wantReadOnly, kAttrReadOnly},
      {&SelectionFilter::wantSystem, kAttrSystem},
      {&SelectionFilter::wantHidden, kAttrHidden},
      {&SelectionFilter::wantCompressed, kAttrCompressed},
      {&SelectionFilter::wantEncrypted, kAttrEncrypted},
      {&SelectionFilter::wantOffline, kAttrOffline},
      {&SelectionFilter::wantReparsePoint, kAttrReparsePoint},
      {&SelectionFilter::wantSparse, kAttrSparse},
      {&SelectionFilter::wantTemporary, kAttrTemporary},
  };
  InstalledFilter installed{filter, 0};
  for (const Wish& wish : kWishes)
    if (filter.*(wish.field) == 1) installed.attributeMask |= wish.attribute;
  return installed;
}

bool PassesFilter(const InstalledFilter& installed, const FileEntry& entry) {
  const SelectionFilter& f = installed.filter;
  // Dates are compared as signed 32-bit packed MS-DOS values.
  const int32_t date = int32_t(entry.dosTime);
  const uint64_t size = entry.unpackedSize;
  if ((f.tests & SelectionFilter::kAttributes) && (entry.attributes & installed.attributeMask) != installed.attributeMask)
    return false;
  if ((f.tests & SelectionFilter::kBefore) && !(date < f.dateB)) return false;
  if ((f.tests & SelectionFilter::kAfter) && !(date > f.dateA)) return false;
  if ((f.tests & SelectionFilter::kBetweenDates) && !(f.dateB < date && date < f.dateA)) return false;
  if ((f.tests & SelectionFilter::kSmaller) && !(size < f.sizeB)) return false;
  if ((f.tests & SelectionFilter::kLarger) && !(size > f.sizeA)) return false;
  // dateB and sizeB are lower bounds in the between tests but upper bounds in kBefore and
  // kSmaller. All comparisons are strict: with sizeB 100 and sizeA 200, a size of 150 passes and a
  // size of 100 fails.
  if ((f.tests & SelectionFilter::kBetweenSizes) && !(f.sizeB < size && size < f.sizeA)) return false;
  return true;
}

bool IsSelected(const FileEntry& entry, const FileSpecList& includes, const FileSpecList* excludes,
                const InstalledFilter* filter) {
  // An exclude match overrides an include match, and the filter is tested last. A null excludes or
  // filter skips that step.
  if (!MatchesList(entry.name, includes)) return false;
  if (excludes != nullptr && MatchesList(entry.name, *excludes)) return false;
  return filter == nullptr || PassesFilter(*filter, entry);
}

}  // namespace kvr
