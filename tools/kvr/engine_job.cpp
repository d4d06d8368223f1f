// The sequence of one engine job: callbacks, passwords (before opening, so an encrypted directory can
// be read), open, pattern list, options, the run, the result; the archive is closed on every path.
#include "kvr/engine_job.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "crypto/secure_zero.h"
#include "engine/archive_engine.h"
#include "kvr/blocked_path.h"
#include "kvr/command_line.h"
#include "kvr/display_text.h"
#include "kvr/engine_open.h"
#include "kvr/exit_status.h"
#include "kvr/interrupt.h"
#include "kvr/job_callbacks.h"
#include "kvr/key_files.h"
#include "kvr/progress_line.h"
#include "kvr/signature_check.h"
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

}  // namespace

void CheckEngineRequest(EngineRequest& request) {
  if (!request.passwordFile.empty()) {
    ReadPasswordFile(request.passwordFile, request.password);
    request.passwordGiven = true;
  }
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

void PassPasswords(ArchiveEngine& engine, EngineRequest& request) {
  if (request.password.empty()) return;
  auto record = std::make_unique<ArchiveOptions>();
  CopyText(record->filePassword, request.password);
  record->encryptionSelector = 2;
  // An encrypted directory is tried with the file password unless it has its own; a wrong one only
  // makes the engine ask.
  CopyText(record->directoryPassword, request.directoryPassword.empty() ? request.password : request.directoryPassword);
  record->encryptDirectory = 1;
  engine.SetOptions(kArchiveOptionsKind, record.get());
  SecureZero(record.get(), sizeof *record);
  SecureClear(request.password);
  SecureClear(request.directoryPassword);
}

namespace {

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

// A test checks the signature too, and reports a broken one although it went on past entry failures:
// the check runs without continue-on-errors, which would clear that error. A build that trusts no root
// key leaves signatures alone here (`kvr verify` says why it cannot check them).
ErrorCode TestSignature(EngineJob& job, ExtractOptions& options) {
  if (!TrustsRootKey()) return ERR_NONE;
  options.continueOnErrors = 0;
  job.Engine().SetOptions(kExtractOptionsKind, &options);
  const SignatureInfo signature = CheckSignature(job.Engine());
  job.Progress().Clear();
  const ErrorCode code = job.Engine().GetErrorCode();
  if (code == ERR_NONE && signature.valid != 0) std::cout << SignedLine(job.Archive(), signature) << "\n";
  return code;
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

// 1 when the run did less than asked without failing: patterns that matched nothing, existing files
// kept for want of a terminal to ask on.
int WarningsStatus(const JobCallbacks& callbacks) {
  bool warned = callbacks.Patterns().ReportUnmatched();
  if (const size_t kept = callbacks.KeptUnasked(); kept != 0) {
    std::cerr << "kvr: warning: " << kept << " existing file(s) kept, not extracted (no terminal to ask on)\n";
    warned = true;
  }
  return warned ? kExitWarnings : 0;
}

// Says why nothing could be written: a file where the target folder or one of its parents must be, or
// another user's hand in it.
void ExplainRefusedTarget(const std::string& folder) {
  if (const std::string blocked = BlockedFolderReason(folder, true); !blocked.empty()) {
    std::cerr << "kvr: cannot create the target folder: " << blocked << "\n";
    return;
  }
  FolderHandle handle;
  if (OpenTargetFolder(folder, handle) != BelowStatus::kUntrusted) return;
  std::cerr << "kvr: " << Printable(folder)
            << ": target folder refused: inside a folder everyone may write to, it (or a link on the way)"
               " belongs to another user or others may write to it\n";
}

}  // namespace

// The check comes first: nothing is built for a refused request.
EngineJob::EngineJob(EngineRequest& request, const std::vector<std::string>& patterns)
    : request_((CheckEngineRequest(request), request)),
      engine_(std::make_unique<ArchiveEngine>()),
      closer_(*engine_),
      patterns_(engine_->CreateList(kPatternList)) {
  for (const std::string& pattern : patterns) engine_->AddPattern(patterns_.get(), pattern);
  callbacks_ = std::make_unique<JobCallbacks>(request_, *patterns_, terminal_, progress_);
  engine_->SetCallbacks(callbacks_.get());
}

EngineJob::~EngineJob() {
  SecureClear(request_.password);
  SecureClear(request_.directoryPassword);
}

int EngineJob::Open() {
  PassPasswords(*engine_, request_);
  if (engine_->GetErrorCode() != ERR_NONE) return ReportArchiveResult(request_.archive, engine_->GetErrorCode());
  return OpenArchiveForJob(*engine_, request_.archive);
}

int RunEngineJob(EngineRequest& request) {
  std::vector<std::string> patterns;
  if (request.patterns.empty()) patterns.push_back("*.*");
  for (const std::string& pattern : request.patterns) patterns.push_back(EnginePattern(pattern));
  EngineJob job(request, patterns);
  if (const int status = job.Open(); status != 0) return status;

  ArchiveEngine& engine = job.Engine();
  ExtractOptions options = OptionsFor(request);
  engine.SetOptions(kExtractOptionsKind, &options);
  if (request.extract)
    engine.ExtractEntries(&job.Patterns(), nullptr, nullptr);
  else
    engine.TestEntries();
  job.Progress().Clear();
  ErrorCode code = engine.GetErrorCode();
  PrintSummary(request, job.Callbacks());
  const bool sawEnd = engine.SawArchiveEnd();
  if (!request.extract && code == ERR_NONE) code = TestSignature(job, options);
  if (code == ERR_NONE) code = job.Callbacks().FirstFailure();
  if (request.extract && code == ERR_FILE_ACCESS) ExplainRefusedTarget(options.targetFolder);
  if (code != ERR_NONE) return ReportArchiveResult(request.archive, code);
  const bool ended = request.extract || sawEnd || NoteMissingEnd(engine, request.archive);
  return WarningsStatus(job.Callbacks()) != 0 || !ended ? kExitWarnings : 0;
}

}  // namespace kvr::tool
