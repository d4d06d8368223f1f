// The engine's questions and reports to its caller: one class whose methods the engine calls
// synchronously during a run. A client derives from it and overrides what it answers; every method
// it leaves alone has a default that lets the run go on as if nobody had been asked.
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
enum OverwriteAnswer : int {
  kOverwriteNotAsked = -1,  // the question could not be put: the entry is skipped
  kOverwriteReplace = 0,
  kOverwriteSkip = 1,
  kOverwriteCancel = 2,
  kOverwriteRename = 3,  // write to existing.fileName as the callback left it
};

// Answers of AskNextVolume.
enum class VolumeAnswer {
  kRetry,     // look again in the folder the callback left in `path`
  kCancel,    // the run ends with ERR_CANCELLED
  kNoPrompt,  // the client cannot ask: the run ends with ERR_NO_VOLUME_CALLBACK
};

// What the engine knows about an entry when it reports it done.
struct EntryReport {
  const std::string& storedName;
  const std::string& outputPath;
  int runCode;
  uint64_t unpackedSize;
  uint64_t packedSize;
  ErrorCode result;
};

class EngineCallbacks {
 public:
  virtual ~EngineCallbacks() = default;

  // Total bytes of the selected entries of a volume, and the run kind.
  virtual void OnRunStart(uint64_t /*total*/, int /*runKind*/) {}
  // "\" + stored name, output path (empty when the name is refused). False cancels the run.
  virtual bool OnEntryStart(const std::string& /*storedName*/, const std::string& /*outputPath*/) { return true; }
  // Previous password, buffer to fill (empty on entry), name part of the entry. False cancels.
  virtual bool AskFilePassword(const std::string& /*previous*/, std::string& /*password*/,
                               const std::string& /*name*/) {
    return false;
  }
  // Previous directory password, buffer to fill, name part of the archive path. False cancels.
  virtual bool AskDirectoryPassword(const std::string& /*previous*/, std::string& /*password*/,
                                    const std::string& /*archive*/) {
    return false;
  }
  // Percent of the current entry (0-100), bytes since the last report. False cancels the run.
  virtual bool OnProgress(uint32_t /*percent*/, uint32_t /*lastStep*/) { return true; }
  // An existing file and the entry that would replace it.
  virtual OverwriteAnswer AskOverwrite(FindData& /*existing*/, const FindData& /*entry*/) { return kOverwriteReplace; }
  // In: full path of the missing volume; out: the folder to look in. Disk number from 1.
  virtual VolumeAnswer AskNextVolume(std::string& /*path*/, uint32_t /*disk*/) { return VolumeAnswer::kNoPrompt; }
  // The entry's result. False cancels the run.
  virtual bool OnEntryDone(const EntryReport& /*report*/) { return true; }
};

}  // namespace kvr
