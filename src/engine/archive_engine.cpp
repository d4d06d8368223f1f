// Engine lifecycle, option records, and the extraction and test operations around the driver.
#include "engine/archive_engine.h"

#include <cstring>
#include <new>

#include "crypto/secure_zero.h"
#include "engine/input_stream.h"
#include "platform/file_time.h"
#include "util/path.h"

namespace kvr {
namespace {

constexpr size_t kSubRecordSize = 7352;
constexpr size_t kShortSubRecordSize = 7056;

std::string RecordText(const char (&field)[kRecordPathSize]) {
  return std::string(field, strnlen(field, kRecordPathSize));
}

uint32_t DictionaryKiBFromCode(uint32_t code) {
  static constexpr uint32_t kKiB[] = {32, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
  return code < std::size(kKiB) ? kKiB[code] : 32;
}

uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high) { return value < low ? low : value > high ? high : value; }

}  // namespace

ArchiveEngine::ArchiveEngine() = default;

ArchiveEngine::~ArchiveEngine() { CloseArchive(); }

void ArchiveEngine::ClearArchiveState() {
  CloseArchiveFile();
  if (outputFile_ != kInvalidFile) CloseFile(outputFile_);
  outputFile_ = kInvalidFile;
  outputBase_.clear();
  stripPrefix_.clear();
  currentPath_.clear();
  main_ = MainFlags{};
  runCode_ = 0;
  testMode_ = noWrite_ = followingVolumes_ = continuesInNextVolume_ = false;
  volumeCounter_ = 0;
  archiveStart_ = mainHeaderSize_ = firstEntryPosition_ = nextHeaderPosition_ = 0;
  signaturePosition_ = recoveryPosition_ = endBlockPosition_ = -1;
  signatureFound_ = recoveryPresent_ = false;
  recoveryValue_ = 0;
  signatureInfo_ = SignatureInfo{};
  archiveComment_.clear();
  SecureClear(filePasswordAsked_);
  SecureClear(filePasswordInUse_);
  SecureClear(directoryPasswordAsked_);
  SecureClear(directoryPasswordInUse_);
  encryptionKind_ = 0;
  SecureZero(&archiveOptions_, sizeof archiveOptions_);
  archiveOptions_ = ArchiveOptions{};
  archiveSubRecord_.clear();
  extractOptions_ = ExtractOptions{};
  counters_ = EntryCounters{};
  filter_.reset();
  runLog_.reset();
  dictionaryKiB_ = 32;
  expectedCrc_ = 0;
  headerBuffer_.clear();
  headerBuffer_.shrink_to_fit();
  storedBuffer_.clear();
  storedBuffer_.shrink_to_fit();
  stream_.reset();
  for (auto& decoder : decoders_) decoder.reset();
  runIncludes_ = runExcludes_ = nullptr;
  streamEnded_ = false;
  error_ = ERR_NONE;
}

void ArchiveEngine::ResetState() {
  ClearArchiveState();
  callbacks_ = EngineCallbacks{};
}

void ArchiveEngine::CloseArchive() { ClearArchiveState(); }

void ArchiveEngine::SetOptions(uint32_t kind, const void* record) {
  if (kind == 0 || record == nullptr) return;
  if (kind == kExtractOptionsKind) {
    ExtractOptions options;
    std::memcpy(&options, record, sizeof options);
    if (options.recordSize != kExtractOptionsSize) return SetError(ERR_BAD_PARAMETER);
    extractOptions_ = options;
    std::string target = RecordText(extractOptions_.targetFolder);
    AddSeparator(target);
    outputBase_ = target;
    stripPrefix_ = RecordText(extractOptions_.stripPrefix);
    return;
  }
  if (kind != kArchiveOptionsKind) return SetError(ERR_BAD_PARAMETER);
  ArchiveOptions options;
  std::memcpy(&options, record, sizeof options);
  // The copy holds passwords: it is wiped on every way out.
  struct Wipe {
    ArchiveOptions& record;
    ~Wipe() { SecureZero(&record, sizeof record); }
  } wipe{options};
  if (options.recordSize != kArchiveOptionsSize) return SetError(ERR_BAD_PARAMETER);
  if (const uint8_t* sub = options.SubRecord()) {
    try {
      archiveSubRecord_.assign(kSubRecordSize, 0);
    } catch (const std::bad_alloc&) {
      return SetError(ERR_NO_MEMORY);
    }
    uint32_t third;
    std::memcpy(&third, sub + 8, sizeof third);
    std::memcpy(archiveSubRecord_.data(), sub, third == kSubRecordSize ? kSubRecordSize : kShortSubRecordSize);
    options.SetSubRecord(archiveSubRecord_.data());
  }
  if (options.modeWord == 0) {
    dictionaryKiB_ = Clamp(DictionaryKiBFromCode(options.dictionaryCode), 32, 4096);
    options.parameter1b = options.parameter1a;
    options.parameterSelector2 = options.parameter2 = 0;
  } else if (options.modeWord == 1) {
    uint32_t kib = Clamp(options.dictionaryCode, 32, 32768);
    if (options.method < 5 && kib > 8192) kib = 8192;
    dictionaryKiB_ = kib;
    if (options.method == 5) options.method = 7;
    if (options.method == 7 && kib < 512) options.method = 4;
    if (options.parameterSelector1 == 1 || options.parameterSelector1 == 2) {
      if (options.parameter1a < 1 || options.parameter1a > 32) options.parameter1a = 8;
      if (options.parameter1b < 1 || options.parameter1b > 1024) options.parameter1b = 32;
    }
    if (options.parameterSelector2 == 2) {
      if (options.parameter2 == 0) options.parameter2 = 1;
      else if (options.parameter2 < 8 || options.parameter2 > 16) options.parameter2 = 8;
    }
  } else {
    return SetError(ERR_BAD_PARAMETER);
  }
  for (char(*folder)[kRecordPathSize] : {&options.folder1, &options.folder2, &options.folder3}) {
    std::string text = RecordText(*folder);
    if (AddSeparator(text)) std::memcpy(*folder, text.c_str(), text.size() + 1);
  }
  std::string filePassword = RecordText(options.filePassword);
  if (!filePassword.empty() && options.encryptionSelector != 0) {
    filePasswordAsked_ = filePasswordInUse_ = filePassword;
    const uint32_t s = options.encryptionSelector;
    encryptionKind_ = s == 2 ? 1 : (s == 3 || s == 4) ? 2 : 0;
  }
  std::string directoryPassword = RecordText(options.directoryPassword);
  if (!directoryPassword.empty() && options.encryptDirectory) {
    if (encryptionKind_ != 0) {
      directoryPasswordAsked_ = directoryPasswordInUse_ = directoryPassword;
    } else {
      options.encryptDirectory = 0;
      SetError(ERR_NO_ENCRYPTION);
    }
  }
  SecureClear(filePassword);
  SecureClear(directoryPassword);
  SecureZero(&archiveOptions_, sizeof archiveOptions_);
  archiveOptions_ = options;
}

void ArchiveEngine::AddLogRecord(int kind, const std::string& name, ErrorCode result) {
  if (!runLog_) return;
  if (kind == 1 && runLog_->logLevel == 1) return;
  LogRecord record;
  record.kind = kind;
  record.name = name;
  record.result = result;
  record.logLevel = runLog_->logLevel;
  record.runCode = runLog_->runCode;
  record.end = CurrentSystemTime();
  record.start = runLog_->logLevel > 2 && kind == 1 ? runLog_->entryStart : record.end;
  runLog_->records.push_back(std::move(record));
}

void ArchiveEngine::RunOperation(const FileSpecList* includes, const FileSpecList* excludes, int runCode) {
  if (extractOptions_.writeLog) {
    runLog_ = std::make_unique<RunLog>();
    runLog_->runCode = runCode;
    runLog_->logLevel = int(archiveOptions_.logLevel);
    LogRecord first;
    first.kind = 0;
    first.name = currentPath_;
    first.start = CurrentSystemTime();
    first.runCode = runCode;
    first.logLevel = runLog_->logLevel;
    runLog_->records.push_back(std::move(first));
  }
  stream_.reset(InputStream::Create(*this));
  if (!stream_) {
    SetError(ERR_NO_MEMORY);
  } else {
    runCode_ = runCode;
    RunEntries(includes, excludes);
  }
  if (runLog_ && !runLog_->records.empty()) {
    runLog_->records.front().result = error_;
    runLog_->records.front().end = CurrentSystemTime();
  }
  stream_.reset();
  for (auto& decoder : decoders_) decoder.reset();
}

void ArchiveEngine::ExtractEntries(const FileSpecList* patterns, const FileSpecList* excludes,
                                   const SelectionFilter* filter) {
  if (filter != nullptr)
    filter_ = InstallFilter(*filter);
  else
    filter_.reset();
  RunOperation(patterns, excludes, kRunCodeExtract);
}

void ArchiveEngine::TestEntries() {
  FileSpecList all(kPatternList);
  all.AddPattern("*.*");
  extractOptions_.overwriteMode = kOverwriteAsk;
  testMode_ = noWrite_ = true;
  RunOperation(&all, nullptr, kRunCodeTest);
  testMode_ = noWrite_ = false;
}

}  // namespace kvr
