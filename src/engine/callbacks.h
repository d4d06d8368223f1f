// The engine's questions and reports to its caller: ten slots, each a function and a user value the
// engine passes first. An empty slot means the caller provides none. Calls are synchronous.
#pragma once

#include <cstdint>
#include <string>

#include "engine/records.h"
#include "util/error_codes.h"

namespace kvr {

// Run kinds passed to OnRunStart.
inline constexpr int kRunKindExtract = 2;
inline constexpr int kRunKindExtractVolumes = 7;
inline constexpr int kRunKindTest = 11;
inline constexpr int kRunKindTestVolumes = 13;
inline constexpr int kRunKindSignature = 6;
// Run codes stored in the engine and passed to OnEntryDone.
inline constexpr int kRunCodeExtract = 5;
inline constexpr int kRunCodeTest = 6;

// Answers of AskOverwrite.
inline constexpr int kOverwriteReplace = 0;
inline constexpr int kOverwriteSkip = 1;
inline constexpr int kOverwriteCancel = 2;
inline constexpr int kOverwriteRename = 3;  // write to existing.fileName as the callback left it

template <typename Fn>
struct CallbackSlot {
  Fn* function = nullptr;
  uintptr_t userValue = 0;
  explicit operator bool() const { return function != nullptr; }
};

struct EngineCallbacks {
  // Total bytes of the selected entries of a volume, and the run kind. Result ignored.
  CallbackSlot<int(uintptr_t, uint64_t total, int runKind)> onRunStart;
  // "\" + stored name, output path. 1 continues, anything else cancels.
  CallbackSlot<int(uintptr_t, const std::string& storedName, const std::string& outputPath)> onEntryStart;
  // Previous password, buffer to fill (empty on entry), name part of the entry. 0 cancels.
  CallbackSlot<int(uintptr_t, const std::string& previous, std::string& password, const std::string& name)>
      askFilePassword;
  // Previous directory password, buffer to fill, name part of the archive path. 0 cancels.
  CallbackSlot<int(uintptr_t, const std::string& previous, std::string& password, const std::string& archive)>
      askDirectoryPassword;
  // Percent of the current entry (0-100), bytes since the last report. 1 continues.
  CallbackSlot<int(uintptr_t, uint32_t percent, uint32_t lastStep)> onProgress;
  // Existing file, entry. kOverwriteReplace/Skip/Cancel/Rename.
  CallbackSlot<int(uintptr_t, FindData& existing, const FindData& entry)> askOverwrite;
  // In: full path of the missing volume; out: the folder to look in. Disk number from 1. 1 retries.
  CallbackSlot<int(uintptr_t, std::string& path, uint32_t disk)> askNextVolume;
  // Stored name, output path, run code, sizes, the entry's result. 1 continues.
  CallbackSlot<int(uintptr_t, const std::string& storedName, const std::string& outputPath, int runCode,
                   uint64_t unpackedSize, uint64_t packedSize, ErrorCode result)>
      onEntryDone;
};

}  // namespace kvr
