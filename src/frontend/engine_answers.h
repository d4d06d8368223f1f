// The front end's answers to the engine's questions during a run: entry counting, progress,
// passwords, the next volume's folder and the replace question. Once the user has cancelled, every
// answer stops the engine.
#pragma once

#include <cstdint>
#include <string>

#include "engine/callbacks.h"

namespace kvr {

struct FrontEnd;

class EngineAnswers final : public EngineCallbacks {
 public:
  explicit EngineAnswers(FrontEnd& fe) : fe_(fe) {}

  bool OnEntryStart(const std::string& storedName, const std::string& outputPath) override;
  bool AskFilePassword(const std::string& previous, std::string& password, const std::string& name) override;
  bool AskDirectoryPassword(const std::string& previous, std::string& password, const std::string& archive) override;
  bool OnProgress(uint32_t percent, uint32_t lastStep) override;
  OverwriteAnswer AskOverwrite(FindData& existing, const FindData& entry) override;
  VolumeAnswer AskNextVolume(std::string& path, uint32_t disk) override;
  bool OnEntryDone(const EntryReport& report) override;
  void OnRunStart(uint64_t total, int runKind) override;

 private:
  FrontEnd& fe_;
  bool skipping_ = false;  // the entry in progress is kept as it is
  OverwriteAnswer Skip() {
    skipping_ = true;
    return kOverwriteSkip;
  }
};

}  // namespace kvr
