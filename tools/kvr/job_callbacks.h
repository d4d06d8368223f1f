// The tool's answers to the engine's questions during `x` and `t`, and its record of what happened.
// With a terminal the user decides; without one the answers are the safe ones: keep existing files,
// and cancel when a password or a volume is needed that the command line did not supply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/callbacks.h"
#include "engine/file_spec_list.h"
#include "kvr/pattern_use.h"
#include "kvr/progress_line.h"
#include "kvr/requests.h"
#include "kvr/terminal.h"

namespace kvr::tool {

class JobCallbacks final : public EngineCallbacks {
 public:
  // `patterns` tells selected entries from those a solid archive decodes only to keep its state.
  JobCallbacks(const EngineRequest& request, const FileSpecList& patterns, Terminal& terminal,
               ProgressLine& progress);

  // The first entry failure (runs that go on after failures clear them in the engine).
  ErrorCode FirstFailure() const { return firstFailure_; }
  size_t Succeeded() const { return succeeded_; }
  size_t Failed() const { return failed_; }
  size_t Skipped() const { return skipped_; }
  // Existing files kept because there was no terminal to ask on (and neither -y nor --no-overwrite).
  size_t KeptUnasked() const { return keptUnasked_; }
  const PatternUse& Patterns() const { return patternUse_; }

  void OnRunStart(uint64_t total, int runKind) override;
  bool OnEntryStart(const std::string& storedName, const std::string& outputPath) override;
  bool AskFilePassword(const std::string& previous, std::string& password, const std::string& name) override;
  bool AskDirectoryPassword(const std::string& previous, std::string& password, const std::string& archive) override;
  bool OnProgress(uint32_t percent, uint32_t lastStep) override;
  OverwriteAnswer AskOverwrite(FindData& existing, const FindData& entry) override;
  VolumeAnswer AskNextVolume(std::string& path, uint32_t disk) override;
  bool OnEntryDone(const EntryReport& report) override;

 private:
  bool AskPassword(const std::string& what, bool repeated, std::string& password);
  bool Continue() const;
  void Message(const std::string& text);

  const EngineRequest& request_;
  const FileSpecList& patterns_;
  Terminal& terminal_;
  ProgressLine& progress_;
  PatternUse patternUse_;
  bool overwriteAll_;
  bool overwriteNever_;
  bool entrySkipped_ = false;
  ErrorCode firstFailure_ = ERR_NONE;
  size_t succeeded_ = 0;
  size_t failed_ = 0;
  size_t skipped_ = 0;
  size_t keptUnasked_ = 0;
};

}  // namespace kvr::tool
