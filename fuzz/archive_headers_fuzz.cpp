// The header walk: an archive in memory (plain or with an encrypted directory, as its main header
// flags say) is opened and every entry listed.
#include "archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::fuzz::WithArchive(data, size, [](kvr::ArchiveEngine& engine) {
    auto patterns = engine.CreateList(kvr::kPatternList);
    engine.AddPattern(patterns.get(), "*.*");
    auto entries = engine.CreateList(kvr::kEntryList);
    kvr::ArchiveInfo info;
    engine.GetArchiveInfo(patterns.get(), nullptr, nullptr, entries.get(), &info);
  });
  return 0;
}
