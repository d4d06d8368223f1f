// Opening an archive in the engine for one job, with the tool's messages for what goes wrong.
#pragma once

#include <string>

#include "engine/archive_engine.h"

namespace kvr::tool {

// 0 when the archive is open; otherwise the failure has been printed and its exit status is returned.
// The engine is told about a missing file only when a run starts, so that case is caught here first.
int OpenArchiveForJob(ArchiveEngine& engine, const std::string& path);
// Prints "kvr: ARCHIVE: sentence (ERR_NAME)" for a failure; returns ExitCodeFor(code).
int ReportArchiveResult(const std::string& path, ErrorCode code);

// After a walk over the whole archive: false, with a warning, when it ended without an end block (or
// signature), so it may have been cut right after a whole entry.
bool NoteMissingEnd(const ArchiveEngine& engine, const std::string& path);

// Closes the engine's archive when a job leaves its scope, however it leaves.
class ArchiveCloser {
 public:
  explicit ArchiveCloser(ArchiveEngine& engine) : engine_(engine) {}
  ~ArchiveCloser() { engine_.CloseArchive(); }
  ArchiveCloser(const ArchiveCloser&) = delete;
  ArchiveCloser& operator=(const ArchiveCloser&) = delete;

 private:
  ArchiveEngine& engine_;
};

}  // namespace kvr::tool
