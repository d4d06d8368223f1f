// `kvr x` and `kvr t`: one engine job each, driven through the callbacks of job_callbacks.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/archive_engine.h"
#include "kvr/engine_open.h"
#include "kvr/interrupt.h"
#include "kvr/job_callbacks.h"
#include "kvr/progress_line.h"
#include "kvr/requests.h"
#include "kvr/terminal.h"

namespace kvr::tool {

// Throws UsageError for passwords too long for the engine or an unusable output folder. Reads the
// password file when one is named.
void CheckEngineRequest(EngineRequest& request);
// Hands the passwords to the engine (before OpenArchive, so an encrypted directory can be read; the
// file password stands for the directory's when that is not given) and wipes every copy the tool holds.
void PassPasswords(ArchiveEngine& engine, EngineRequest& request);

// The exit status: ExitCodeFor of the engine's result, or of the first failed entry when the run went
// on past failures. Wipes the request's passwords. Throws UsageError for requests that cannot be
// carried out as given.
int RunEngineJob(EngineRequest& request);

// The frame of a job on an archive (`x`, `t`, `verify`): the request checked, the engine with the
// tool's callbacks, the passwords handed over and wiped, the archive opened; the archive is closed and
// the request's passwords wiped when the frame goes.
class EngineJob {
 public:
  // `patterns` in the engine's form select the entries. Throws UsageError like CheckEngineRequest.
  EngineJob(EngineRequest& request, const std::vector<std::string>& patterns);
  ~EngineJob();
  EngineJob(const EngineJob&) = delete;
  EngineJob& operator=(const EngineJob&) = delete;

  // 0 when the archive is open; otherwise the failure has been printed and its exit status is returned.
  int Open();
  ArchiveEngine& Engine() { return *engine_; }
  FileSpecList& Patterns() { return *patterns_; }
  JobCallbacks& Callbacks() { return *callbacks_; }
  ProgressLine& Progress() { return progress_; }
  const std::string& Archive() const { return request_.archive; }

 private:
  EngineRequest& request_;
  InterruptScope interrupts_;
  std::unique_ptr<ArchiveEngine> engine_;
  ArchiveCloser closer_;
  Terminal terminal_;
  ProgressLine progress_;
  std::unique_ptr<FileSpecList> patterns_;
  std::unique_ptr<JobCallbacks> callbacks_;
};

}  // namespace kvr::tool
