// The signature check is the engine's: GetArchiveInfo walks the headers (selecting nothing) and checks
// the signature it meets at the end; the directory password is asked for like in `x` and `t`.
#include "kvr/verify_command.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "crypto/secure_zero.h"
#include "engine/archive_engine.h"
#include "kvr/display_text.h"
#include "kvr/engine_job.h"
#include "kvr/engine_open.h"
#include "kvr/interrupt.h"
#include "kvr/job_callbacks.h"
#include "platform/file_time.h"

namespace kvr::tool {
namespace {

// A pattern that selects no entry: the walk only reads the headers.
constexpr const char* kNoEntries = "/";

std::string LocalTimeText(FileTime utc) {
  FileTime local = 0;
  CivilTime civil;
  if (!UtcToLocal(utc, local) || !FileTimeToCivil(local, civil)) return "an unknown time";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", civil.year, civil.month, civil.day,
                civil.hour, civil.minute, civil.second);
  return text;
}

}  // namespace

int RunVerify(EngineRequest& request) {
  struct Wipe {
    EngineRequest& r;
    ~Wipe() {
      SecureClear(r.password);
      SecureClear(r.directoryPassword);
    }
  } wipe{request};
  CheckEngineRequest(request);
  const InterruptScope interrupts;

  auto engine = std::make_unique<ArchiveEngine>();
  ArchiveCloser closer(*engine);
  Terminal terminal;
  ProgressLine progress;
  std::unique_ptr<FileSpecList> patterns = engine->CreateList(kPatternList);
  std::unique_ptr<FileSpecList> entries = engine->CreateList(kEntryList);
  engine->AddPattern(patterns.get(), kNoEntries);
  JobCallbacks callbacks(request, *patterns, terminal, progress);
  engine->SetCallbacks(&callbacks);
  PassPasswords(*engine, request);
  if (engine->GetErrorCode() != ERR_NONE) return ReportArchiveResult(request.archive, engine->GetErrorCode());
  if (const int status = OpenArchiveForJob(*engine, request.archive); status != 0) return status;

  ArchiveInfo info;
  engine->GetArchiveInfo(patterns.get(), nullptr, nullptr, entries.get(), &info);
  progress.Clear();
  const ErrorCode code = engine->GetErrorCode();
  if (code != ERR_NONE) return ReportArchiveResult(request.archive, code);
  if (info.signature.valid == 0) {
    std::cerr << "kvr: " << Printable(request.archive) << ": not signed\n";
    return kExitNotSigned;
  }
  std::cout << Printable(request.archive) << ": signed by " << Printable(info.signature.signer) << " on "
            << LocalTimeText(info.signature.signingTime.Get()) << "\n";
  return 0;
}

}  // namespace kvr::tool
