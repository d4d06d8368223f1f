// The signature check is the engine's: GetArchiveInfo walks the headers (selecting nothing) and checks
// the signature it meets at the end; the directory password is asked for like in `x` and `t`.
#include "kvr/verify_command.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "kvr/display_text.h"
#include "kvr/engine_job.h"
#include "kvr/engine_open.h"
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
  EngineJob job(request, {kNoEntries});
  if (const int status = job.Open(); status != 0) return status;
  ArchiveEngine& engine = job.Engine();
  std::unique_ptr<FileSpecList> entries = engine.CreateList(kEntryList);
  ArchiveInfo info;
  engine.GetArchiveInfo(&job.Patterns(), nullptr, nullptr, entries.get(), &info);
  job.Progress().Clear();
  const ErrorCode code = engine.GetErrorCode();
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
