// Appending records to a run's log.
#include "engine/run_log.h"

#include "platform/file_time.h"

namespace kvr {
namespace {

// Level 1 keeps only the archive's record; above level 2 an entry's record starts when its work did.
constexpr int kArchiveOnlyLevel = 1;
constexpr int kEntryTimesLevel = 2;

}  // namespace

void AppendLogRecord(RunLog* log, int kind, const std::string& name, ErrorCode result) {
  if (log == nullptr) return;
  if (kind == kLogEntry && log->logLevel == kArchiveOnlyLevel) return;
  LogRecord record;
  record.kind = kind;
  record.name = name;
  record.result = result;
  record.logLevel = log->logLevel;
  record.runCode = log->runCode;
  record.end = CurrentSystemTime();
  record.start = log->logLevel > kEntryTimesLevel && kind == kLogEntry ? log->entryStart : record.end;
  log->records.push_back(std::move(record));
}

}  // namespace kvr
