// Whole-archive extraction in test mode: an archive in memory is opened and every entry decoded and
// checked, passwords and all, without writing a file.
#include "archive_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvr;
  const std::vector<uint8_t> bytes = fuzz::ArchiveBytes(data, size);
  MemoryFile file(bytes.data(), bytes.size());
  if (!file.IsOpen()) return 0;
  fuzz::OnePasswordClient client;
  ArchiveEngine engine;
  engine.SetCallbacks(&client);
  if (engine.OpenArchive(file.Path()) == ERR_NONE) engine.TestEntries();
  engine.CloseArchive();
  return 0;
}
