// Pure conversions between MS-DOS date-times, calendar times and FILETIMEs (100-ns intervals since
// 1601-01-01). Nothing here knows a time zone: local/UTC conversion lives in platform/file_time.h.
#pragma once

#include <cstdint>

namespace kvr {

using FileTime = uint64_t;

// 100-ns intervals from 1601-01-01 to 1970-01-01.
inline constexpr FileTime kUnixEpochAsFileTime = 116444736000000000ull;
inline constexpr FileTime kFileTimeTicksPerSecond = 10000000ull;

// A calendar date and time; the zone (UTC or local) is whatever the caller says it is.
struct CivilTime {
  int year = 1601;
  int month = 1;        // 1..12
  int day = 1;          // 1..31
  int hour = 0;         // 0..23
  int minute = 0;       // 0..59
  int second = 0;       // 0..59
  int millisecond = 0;  // 0..999
  int dayOfWeek = 0;    // 0 = Sunday; filled by FileTimeToCivil, ignored on input
};

// A packed MS-DOS date (high half) and time (low half), as stored in the archive.
struct DosDateTime {
  uint16_t date = 0;  // bits 0-4 day, 5-8 month, 9-15 years since 1980
  uint16_t time = 0;  // bits 0-4 seconds/2, 5-10 minutes, 11-15 hours
  static DosDateTime FromPacked(uint32_t packed) { return {uint16_t(packed >> 16), uint16_t(packed)}; }
  uint32_t Packed() const { return (uint32_t(date) << 16) | time; }
};

// False for fields out of range (month 0 or 13+, day 0 or past the month's end, hour 24+, minute 60+,
// second 60+). Every conversion below leaves `out` untouched when it returns false.
bool DosToCivil(DosDateTime dos, CivilTime& out);
// False for years outside 1980..2107 and for invalid fields (as DosToCivil, plus millisecond outside
// 0..999), which would otherwise spill into neighbouring bit fields. Seconds are rounded down to even.
bool CivilToDos(const CivilTime& civil, DosDateTime& out);

// False for an invalid date (as DosToCivil) or a year before 1601.
bool CivilToFileTime(const CivilTime& civil, FileTime& out);
// Every FileTime up to year 30827 converts; false beyond.
bool FileTimeToCivil(FileTime time, CivilTime& out);

// Seconds and nanoseconds since 1970 from a FileTime, and back. Seconds round toward the past, so
// nanoseconds are always 0..999999900 (1969-12-31 23:59:59.5 is -1 s + 500000000 ns). Going back,
// instants before 1601 give 0 and instants past the FileTime range give its maximum.
void FileTimeToUnix(FileTime time, int64_t& seconds, int32_t& nanoseconds);
FileTime UnixToFileTime(int64_t seconds, int32_t nanoseconds);

}  // namespace kvr
