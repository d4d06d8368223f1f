// An engine stand-in for the front end's unit tests: it logs the operations into the scripted UI's
// log (so engine steps and UI calls appear in one order) and runs a test's scenario at each step.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/archive_engine.h"

namespace kvr::test {

class FakeEngine final : public EngineBase {
 public:
  explicit FakeEngine(std::vector<std::string>& log) : log_(log) {}

  std::function<void(FakeEngine&)> onOpen;
  std::function<void(FakeEngine&)> onExtract;
  std::function<void(FakeEngine&, ArchiveInfo&)> onInfo;
  ExtractOptions lastOptions;

  ErrorCode OpenArchive(const std::string&) override {
    log_.push_back("engine open");
    if (onOpen) onOpen(*this);
    return GetErrorCode();
  }
  void CloseArchive() override {
    log_.push_back("engine close");
    ClearError();
  }
  void SetOptions(uint32_t kind, const void* record) override {
    if (kind == kExtractOptionsKind) std::memcpy(&lastOptions, record, sizeof lastOptions);
  }
  void GetArchiveInfo(const FileSpecList* patterns, const FileSpecList*, const SelectionFilter*, FileSpecList*,
                      ArchiveInfo* info) override {
    log_.push_back("engine info " + patterns->Patterns().at(0));
    if (onInfo) onInfo(*this, *info);
  }
  void ExtractEntries(const FileSpecList* patterns, const FileSpecList*, const SelectionFilter*) override {
    log_.push_back("engine extract " + patterns->Patterns().at(0) + " " + lastOptions.targetFolder);
    if (onExtract) onExtract(*this);
  }

  void Fail(ErrorCode code) { SetError(code); }
  EngineCallbacks& Callbacks() const { return *callbacks_; }

  // The callbacks as the engine calls them; a refusing answer stores ERR_CANCELLED like the engine
  // does. Answers come back as 1 (go on) or 0 (stop).
  int EntryStart(const std::string& storedName) { return Check(callbacks_->OnEntryStart(storedName, "out")); }
  int Progress(uint32_t percent) { return Check(callbacks_->OnProgress(percent, 1)); }
  int EntryDone() {
    const std::string name = "n";
    const std::string output = "o";
    return Check(callbacks_->OnEntryDone(EntryReport{name, output, 5, 0, 0, ERR_NONE}));
  }
  int DirectoryPassword(const std::string& previous, std::string& buffer) {
    return Check(callbacks_->AskDirectoryPassword(previous, buffer, "/dist/setup.run"));
  }
  int FilePassword(const std::string& previous, std::string& buffer) {
    return Check(callbacks_->AskFilePassword(previous, buffer, "a\\secret.txt"));
  }
  int Overwrite(const FindData& entry) {
    FindData existing;
    return callbacks_->AskOverwrite(existing, entry);
  }
  int NextVolume(std::string& path, uint32_t disk) {
    return Check(callbacks_->AskNextVolume(path, disk) == VolumeAnswer::kRetry);
  }

 private:
  int Check(bool goOn) {
    if (!goOn) SetError(ERR_CANCELLED);
    return goOn ? 1 : 0;
  }
  std::vector<std::string>& log_;
};

}  // namespace kvr::test
