// The header walk: an archive in memory (plain or with an encrypted directory, as its main header
// flags say) is opened and every entry listed.
#include "archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvr;
  const std::vector<uint8_t> bytes = fuzz::ArchiveBytes(data, size);
  MemoryFile file(bytes.data(), bytes.size());
  if (!file.IsOpen()) return 0;
  fuzz::OnePasswordClient client;
  ArchiveEngine engine;
  engine.SetCallbacks(&client);
  if (engine.OpenArchive(file.Path()) == ERR_NONE) {
    auto patterns = engine.CreateList(kPatternList);
    engine.AddPattern(patterns.get(), "*.*");
    auto entries = engine.CreateList(kEntryList);
    ArchiveInfo info;
    engine.GetArchiveInfo(patterns.get(), nullptr, nullptr, entries.get(), &info);
  }
  engine.CloseArchive();
  return 0;
}
