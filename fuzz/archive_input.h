// What the archive targets share: the archive is held in a memory file made of a main header, whose
// flags are the first two input bytes (so that mutations keep its check value right), and the blocks
// behind it, which are the rest of the input; a client answers every password question once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archiver/blocks.h"
#include "engine/archive_engine.h"
#include "engine/callbacks.h"
#include "format/block_format.h"
#include "format/little_endian.h"
#include "platform/memory_file.h"

namespace kvr::fuzz {

// The password the seed archives were made with.
inline constexpr const char* kSeedPassword = "fuzz";
inline constexpr size_t kFlagBytes = 2;

inline std::vector<uint8_t> ArchiveBytes(const uint8_t* data, size_t size) {
  const uint16_t flags = uint16_t(size >= kFlagBytes ? LoadLe16(data) : 0);
  std::vector<uint8_t> bytes = BuildMainHeader(flags);
  if (size > kFlagBytes) bytes.insert(bytes.end(), data + kFlagBytes, data + size);
  return bytes;
}

class OnePasswordClient final : public EngineCallbacks {
 public:
  bool AskFilePassword(const std::string&, std::string& password, const std::string&) override {
    return Answer(fileAsked_, password);
  }
  bool AskDirectoryPassword(const std::string&, std::string& password, const std::string&) override {
    return Answer(directoryAsked_, password);
  }

 private:
  static bool Answer(bool& asked, std::string& password) {
    if (asked) return false;
    asked = true;
    password = kSeedPassword;
    return true;
  }
  bool fileAsked_ = false;
  bool directoryAsked_ = false;
};

// Opens the archive of the input with an engine that has the client above and, when that works, hands
// the engine to `operation`.
template <typename Operation>
void WithArchive(const uint8_t* data, size_t size, Operation operation) {
  const std::vector<uint8_t> bytes = ArchiveBytes(data, size);
  MemoryFile file(bytes.data(), bytes.size());
  if (!file.IsOpen()) return;
  OnePasswordClient client;
  ArchiveEngine engine;
  engine.SetCallbacks(&client);
  if (engine.OpenArchive(file.Path()) == ERR_NONE) operation(engine);
  engine.CloseArchive();
}

}  // namespace kvr::fuzz
