// The optional in-memory log of an extraction run: one record for the archive, then one per entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/dos_time.h"
#include "util/error_codes.h"

namespace kvr {

// Record kinds.
inline constexpr int kLogArchive = 0;
inline constexpr int kLogEntry = 1;

struct LogRecord {
  CivilTime start;  // UTC
  CivilTime end;
  int kind = kLogArchive;
  ErrorCode result = 0;
  int logLevel = 0;
  int runCode = 0;
  std::string name;
};

struct RunLog {
  std::vector<LogRecord> records;
  int runCode = 0;
  int logLevel = 0;
  CivilTime entryStart;
};

// Appends a record of `kind` ending now, as the log's level allows; nothing without a log.
void AppendLogRecord(RunLog* log, int kind, const std::string& name, ErrorCode result);

}  // namespace kvr
