// The sequence of one engine job: callbacks, passwords (before opening, so an encrypted directory can
// be read), open, pattern list, options, the run, the result; the archive is closed on every path.
#include "kvr/engine_job.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "crypto/secure_zero.h"
#include "engine/archive_engine.h"
#include "kvr/command_line.h"
#include "kvr/display_text.h"
#include "kvr/engine_open.h"
#include "kvr/exit_status.h"
#include "kvr/interrupt.h"
#include "kvr/job_callbacks.h"
#include "kvr/progress_line.h"
#include "kvr/terminal.h"
#include "platform/below_folder.h"

namespace kvr::tool {
namespace {

constexpr size_t kMaxRecordText = kRecordPathSize - 1;

// The engine is given an absolute target folder: its folder creation takes the first component of a
// path as a root, so a missing relative folder such as "out" would not be created.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  return ec ? folder : absolute.lexically_normal().string();
}

void CheckRequest(const EngineRequest& request) {
  if (request.password.size() > kMaxRecordText || request.directoryPassword.size() > kMaxRecordText)
    throw UsageError("a password may have at most " + std::to_string(kMaxRecordText) + " bytes");
  if (!request.directoryPassword.empty() && request.password.empty())
    throw UsageError("--dir-password needs the file password (-p) as well");
  if (request.outputFolder.empty() || AbsoluteFolder(request.outputFolder).size() > kMaxRecordText)
    throw UsageError("the output folder (as an absolute path) must have 1 to " + std::to_string(kMaxRecordText) +
                     " bytes");
}

void CopyText(char (&field)[kRecordPathSize], const std::string& text) {
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
}

// Hands the passwords to the engine and wipes every copy the tool holds.
void PassPasswords(ArchiveEngine& engine, EngineRequest& request) {
  if (request.password.empty()) return;
  auto record = std::make_unique<ArchiveOptions>();
  CopyText(record->filePassword, request.password);
  record->encryptionSelector = 2;
  if (!request.directoryPassword.empty()) {
    CopyText(record->directoryPassword, request.directoryPassword);
    record->encryptDirectory = 1;
  }
  engine.SetOptions(kArchiveOptionsKind, record.get());
  SecureZero(record.get(), sizeof *record);
  SecureClear(request.password);
  SecureClear(request.directoryPassword);
}

ExtractOptions OptionsFor(const EngineRequest& request) {
  ExtractOptions options;
  options.keepPaths = 1;
  options.restoreFileTimes = 1;
  // A test reports every entry instead of stopping at the first broken one.
  options.continueOnErrors = request.continueOnErrors || !request.extract;
  options.overwriteWithoutPrompt = request.overwriteAll;
  options.overwriteMode = request.freshen ? kOverwriteFreshen : request.update ? kOverwriteUpdate : kOverwriteAsk;
  CopyText(options.targetFolder, AbsoluteFolder(request.outputFolder));
  return options;
}

void PrintSummary(const EngineRequest& request, const JobCallbacks& callbacks) {
  if (!request.extract) {
    std::cout << callbacks.Succeeded() + callbacks.Failed() << " file(s) tested: " << callbacks.Succeeded()
              << " ok, " << callbacks.Failed() << " failed\n";
  } else if (request.verbose) {
    std::cout << callbacks.Succeeded() << " entries extracted, " << callbacks.Skipped() << " skipped, "
              << callbacks.Failed() << " failed\n";
  }
}

// Says why nothing could be written when another user has a hand in the target folder.
void ExplainRefusedTarget(const std::string& folder) {
  FolderHandle handle;
  if (OpenTargetFolder(folder, handle) != BelowStatus::kUntrusted) return;
  std::cerr << "kvr: " << folder
            << ": target folder refused: inside a folder everyone may write to, it (or a link on the way)"
               " belongs to another user or others may write to it\n";
}

}  // namespace

int RunEngineJob(EngineRequest& request) {
  struct Wipe {
    EngineRequest& r;
    ~Wipe() {
      SecureClear(r.password);
      SecureClear(r.directoryPassword);
    }
  } wipe{request};
  CheckRequest(request);
  const InterruptScope interrupts;

  auto engine = std::make_unique<ArchiveEngine>();
  ArchiveCloser closer(*engine);
  Terminal terminal;
  ProgressLine progress;
  std::unique_ptr<FileSpecList> patterns = engine->CreateList(kPatternList);
  if (request.patterns.empty()) engine->AddPattern(patterns.get(), "*.*");
  for (const std::string& pattern : request.patterns) engine->AddPattern(patterns.get(), EnginePattern(pattern));

  JobCallbacks callbacks(request, *patterns, terminal, progress);
  engine->SetCallbacks(&callbacks);
  PassPasswords(*engine, request);
  if (engine->GetErrorCode() != ERR_NONE) return ReportArchiveResult(request.archive, engine->GetErrorCode());
  if (const int status = OpenArchiveForJob(*engine, request.archive); status != 0) return status;

  const ExtractOptions options = OptionsFor(request);
  engine->SetOptions(kExtractOptionsKind, &options);
  if (request.extract)
    engine->ExtractEntries(patterns.get(), nullptr, nullptr);
  else
    engine->TestEntries();
  progress.Clear();
  ErrorCode code = engine->GetErrorCode();
  if (code == ERR_NONE) code = callbacks.FirstFailure();
  PrintSummary(request, callbacks);
  if (request.extract && code == ERR_FILE_ACCESS) ExplainRefusedTarget(options.targetFolder);
  return ReportArchiveResult(request.archive, code);
}

}  // namespace kvr::tool
