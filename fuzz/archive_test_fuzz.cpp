// Whole-archive extraction in test mode: an archive in memory is opened and every entry decoded and
// checked, passwords and all, without writing a file.
#include "archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr::fuzz::WithArchive(data, size, [](kvr::ArchiveEngine& engine) { engine.TestEntries(); });
  return 0;
}
