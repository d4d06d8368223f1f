// Engine lifecycle, the extract options record, and the extraction and test operations: each run
// gets the engine's parts and its own ExtractionRun.
#include "engine/archive_engine.h"

#include <cstring>

#include "crypto/secure_zero.h"
#include "format/block_format.h"
#include "format/little_endian.h"
#include "engine/extraction_run.h"
#include "platform/file_time.h"
#include "platform/fs_paths.h"
#include "util/path.h"

namespace kvr {
namespace {

constexpr uint32_t kDefaultDictionaryKiB = 32;
// Codes 0 to 10 give 32 KiB shifted left by the code. Larger codes are taken as the size itself.
constexpr uint32_t kLargestDictionaryCode = 10;  // codes above it give the size in KiB themselves

}  // namespace

ArchiveEngine::ArchiveEngine() = default;

// Closing on destruction runs the same clearing, so passwords and key schedules are wiped through
// the cipher's Reset.
ArchiveEngine::~ArchiveEngine() { CloseArchive(); }

void ArchiveEngine::ClearArchiveState() {
  cursor_.Reset();
  writer_.Reset();
  outputBase_.clear();
  stripPrefix_.clear();
  testMode_ = false;
  signatureInfo_ = SignatureInfo{};
  cipher_.Reset();
  verifier_.Reset();
  encryptionKind_ = 0;
  // Zeroed in place before the default is assigned, so the old record's bytes, padding included,
  // are overwritten and not only its members.
  SecureZero(&archiveOptions_, sizeof archiveOptions_);
  archiveOptions_ = ArchiveOptions{};
  archiveSubRecord_.clear();
  extractOptions_ = ExtractOptions{};
  filter_.reset();
  runLog_.reset();
  // Back to 32 KiB until FindFirstEntry reads an entry of the next archive.
  dictionaryKiB_ = kDefaultDictionaryKiB;
  error_ = ERR_NONE;
}

// Unlike CloseArchive, this also resets the callbacks.
void ArchiveEngine::ResetState() {
  ClearArchiveState();
  ResetCallbacks();
}

void ArchiveEngine::CloseArchive() { ClearArchiveState(); }

ErrorCode ArchiveEngine::OpenArchive(const std::string& path) {
  // Start reports its own failure through error_, which is returned as it stands.
  if (!cursor_.Start(path)) return error_;
  filter_.reset();
  if (!FileExists(path.c_str())) return error_;  // a later run reports that it cannot open it
  // When the volume opens, the first entry's dictionary size is read. Rewind runs either way, so
  // later runs begin at the start.
  if (cursor_.OpenVolume()) FindFirstEntry();
  cursor_.Rewind();
  return error_;
}

// The dictionary size of the first entry stands for the archive's.
bool ArchiveEngine::FindFirstEntry() {
  bool found = false;
  cursor_.ScanVolume([&](const FileEntry& entry) {
    // Headers that are not entries return true and leave `found` unset. The first entry sets the
    // size and returns false.
    if (!entry.isEntry) return true;
    const uint32_t code = DictionaryCode(entry.flags);
    // Code 3 gives 32 << 3 = 256 KiB. Code 10 gives 32768 KiB. Code 64 gives 64 KiB.
    dictionaryKiB_ = code <= kLargestDictionaryCode ? kDefaultDictionaryKiB << code : code;
    found = true;
    return false;
  });
  return found;
}

void ArchiveEngine::SetOptions(uint32_t kind, const void* record) {
  // A zero kind or a null record is ignored without setting an error.
  if (kind == 0 || record == nullptr) return;
  if (kind == kExtractOptionsKind) return SetExtractOptions(record);
  if (kind != kArchiveOptionsKind) return SetError(ERR_BAD_PARAMETER);
  SetArchiveOptions(record);
}

void ArchiveEngine::SetExtractOptions(const void* record) {
  ExtractOptions options;
  // sizeof options bytes are copied before the size field is checked, so `record` must have at
  // least that many readable bytes.
  std::memcpy(&options, record, sizeof options);
  // On a size mismatch the previous options stay in force.
  if (options.recordSize != kExtractOptionsSize) return SetError(ERR_BAD_PARAMETER);
  extractOptions_ = options;
  std::string target = RecordText(extractOptions_.targetFolder);
  AddSeparator(target);
  // The separator is added here, so paths under it can be joined directly.
  outputBase_ = target;
  stripPrefix_ = RecordText(extractOptions_.stripPrefix);
}

void ArchiveEngine::InstallSelectionFilter(const SelectionFilter* filter) {
  // Each call replaces the filter, and a null filter removes any earlier one.
  if (filter != nullptr)
    filter_ = InstallFilter(*filter);
  else
    filter_.reset();
}

EntrySelection ArchiveEngine::Selection(const FileSpecList* includes, const FileSpecList* excludes) const {
  // Points into filter_, so the selection is valid only until the filter is replaced or reset.
  return EntrySelection{includes, excludes, filter_ ? &*filter_ : nullptr};
}

void ArchiveEngine::StartRunLog(int runCode) {
  // Replaces any log from an earlier run. Its first record stands for the archive as a whole.
  runLog_ = std::make_unique<RunLog>();
  runLog_->runCode = runCode;
  runLog_->logLevel = int(archiveOptions_.logLevel);
  LogRecord first;
  first.kind = kLogArchive;
  first.name = cursor_.Path();
  first.start = CurrentSystemTime();
  first.runCode = runCode;
  first.logLevel = runLog_->logLevel;
  runLog_->records.push_back(std::move(first));
}

void ArchiveEngine::RunOperation(const FileSpecList* includes, const FileSpecList* excludes, int runCode) {
  if (extractOptions_.writeLog) StartRunLog(runCode);
  // The writer is configured again each run, so option changes since the last run take effect.
  writer_.Configure(extractOptions_, outputBase_, stripPrefix_);
  // The parts are references to the engine's members, and errors from the run land in error_.
  const RunParts parts{cursor_, writer_, cipher_, *callbacks_, runLog_.get(), ErrorSink(error_)};
  RunSettings settings;
  settings.selection = Selection(includes, excludes);
  settings.options = &extractOptions_;
  settings.runCode = runCode;
  settings.test = testMode_;
  settings.countTotals = HasClient();
  ExtractionRun(parts, settings).Run();
  if (runLog_ && !runLog_->records.empty()) {
    // Finishes the archive record with the run's final code and end time.
    runLog_->records.front().result = error_;
    runLog_->records.front().end = CurrentSystemTime();
  }
}

void ArchiveEngine::ExtractEntries(const FileSpecList* patterns, const FileSpecList* excludes,
                                   const SelectionFilter* filter) {
  InstallSelectionFilter(filter);
  RunOperation(patterns, excludes, kRunCodeExtract);
}

void ArchiveEngine::TestEntries() {
  // A single "*.*" pattern selects every entry for the test.
  FileSpecList all(kPatternList);
  all.AddPattern("*.*");
  // This overwrite mode stays in extractOptions_ after the test.
  extractOptions_.overwriteMode = kOverwriteAsk;
  // testMode_ is read when RunOperation fills RunSettings, and is cleared again once the run
  // returns.
  testMode_ = true;
  RunOperation(&all, nullptr, kRunCodeTest);
  testMode_ = false;
}

}  // namespace kvr
