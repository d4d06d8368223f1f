// Time stamps that need the system: local time in the process's time zone (TZ honoured), file times,
// and the clock. A "local FileTime" counts local wall-clock time from 1601 the way a UTC one counts UTC.
// Linux cannot set a file's creation time; only access and modification times are set.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "util/dos_time.h"

namespace kvr {

// False when the time cannot be represented.
bool LocalToUtc(FileTime local, FileTime& utc);
bool UtcToLocal(FileTime utc, FileTime& local);

// MS-DOS local date-time to a UTC FileTime; false for an invalid MS-DOS value.
bool DosToUtc(DosDateTime dos, FileTime& utc);
// UTC FileTime to an MS-DOS local date-time; false when out of the MS-DOS range.
bool UtcToDos(FileTime utc, DosDateTime& dos);

// Sets access and modification time (UTC) on an open file; a null pointer leaves that time alone.
// The creation time is accepted and ignored. 0, or the errno value.
int SetFileTimes(FileHandle file, const FileTime* creation, const FileTime* access, const FileTime* write);
// All times from one MS-DOS local date-time: 0, EINVAL for an invalid value, or the errno value.
int SetTimesFromDos(FileHandle file, DosDateTime dos);
// Last modification time (UTC) of a file; false when it cannot be queried.
bool LastWriteTime(const char* path, FileTime& utc);

// The current UTC time from the system clock.
CivilTime CurrentSystemTime();
// Seconds since 1970 from the system clock (the seed of temporary names).
int64_t CurrentUnixSeconds();

}  // namespace kvr
