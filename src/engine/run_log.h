// The optional in-memory log of an extraction run: one record for the archive, then one per entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/dos_time.h"
#include "util/error_codes.h"

namespace kvr {

struct LogRecord {
  CivilTime start;  // UTC
  CivilTime end;
  int kind = 0;     // 0 the archive, 1 an entry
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

}  // namespace kvr
