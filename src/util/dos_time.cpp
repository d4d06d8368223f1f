// Calendar arithmetic for MS-DOS date-times and FileTimes in the proleptic Gregorian calendar.
// Day counts go through one days-since-1601 conversion so every direction agrees on leap years.
#include "util/dos_time.h"

#include <limits>

namespace kvr {
namespace {

// The DOS year is the 7-bit field above bit 9, so 1980 through 2107.
constexpr int kDosFirstYear = 1980;
constexpr int kDosLastYear = kDosFirstYear + 127;
constexpr int kFileTimeFirstYear = 1601;
// The last year the system's own calendar conversions accept.
constexpr int kFileTimeLastYear = 30827;

constexpr int64_t kSecondsPerDay = 86400;
constexpr uint64_t kTicksPerMillisecond = 10000;
// The Unix epoch in whole seconds since 1601; UnixToFileTime uses its negation as the earliest
// representable Unix time.
constexpr int64_t kUnixEpochSeconds = int64_t(kUnixEpochAsFileTime / kFileTimeTicksPerSecond);
// Days from 0000-03-01, where the eras of the day-count formulas begin, to 1601-01-01.
constexpr int64_t kDaysTo1601 = 584694;
constexpr int64_t kDaysPerEra = 146097;  // 400 Gregorian years
// 1601-01-01 was a Monday.
constexpr int kDayOfWeekAtEpoch = 1;

// 1900 is not a leap year, 2000 is.
bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must already be 1..12; IsValidCivil checks that before calling.
int DaysInMonth(int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Leap seconds (60) are refused. The year is not checked here; each caller checks its own range.
bool IsValidCivil(const CivilTime& c) {
  if (c.month < 1 || c.month > 12) return false;
  if (c.day < 1 || c.day > DaysInMonth(c.year, c.month)) return false;
  return c.hour >= 0 && c.hour < 24 && c.minute >= 0 && c.minute < 60 && c.second >= 0 && c.second < 60 &&
         c.millisecond >= 0 && c.millisecond < 1000;
}

// Days from 1601-01-01 (day 0), counting in 400-year eras that start on March 1 so the leap day is
// the last day of each era year.
int64_t DaysSince1601(int64_t year, int month, int day) {
  // January and February count as months 11 and 12 of the previous year. Trace for 1601-01-01:
  // year 1600, era 4, yearOfEra 0, dayOfYear (153*10+2)/5 = 306, 4*146097 + 306 - 584694 = 0.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = year / 400;  // years here are >= 1600, never negative
  const int64_t yearOfEra = year - era * 400;
  // March gives 0, February (index 11) gives (1683+2)/5 = 337.
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPerEra + dayOfEra - kDaysTo1601;
}

void CivilFromDays(int64_t days, CivilTime& out) {
  const int64_t z = days + kDaysTo1601;
  const int64_t era = z / kDaysPerEra;
  const int64_t dayOfEra = z - era * kDaysPerEra;
  // The subtracted and added quotients undo the 4-, 100- and 400-year leap cycles, giving a year
  // 0..399 within the era.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 = March
  out.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  out.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  out.year = int(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
  // Day 0 gives 1 (Monday), so 0 is Sunday: day 6 gives 0.
  out.dayOfWeek = int((days + kDayOfWeekAtEpoch) % 7);
}

}  // namespace

// Date bits: year offset 15..9, month 8..5, day 4..0. Time bits: hour 15..11, minute 10..5,
// seconds/2 4..0. Month 0, day 31 in April or a seconds field of 30 (60 s) fail validation.
bool DosToCivil(DosDateTime dos, CivilTime& out) {
  CivilTime civil;
  civil.year = kDosFirstYear + (dos.date >> 9);
  civil.month = (dos.date >> 5) & 0x0F;
  civil.day = dos.date & 0x1F;
  civil.hour = dos.time >> 11;
  civil.minute = (dos.time >> 5) & 0x3F;
  civil.second = (dos.time & 0x1F) * 2;
  if (!IsValidCivil(civil)) return false;
  // The round trip through the day count fills in dayOfWeek.
  CivilFromDays(DaysSince1601(civil.year, civil.month, civil.day), civil);
  out = civil;
  return true;
}

bool CivilToDos(const CivilTime& civil, DosDateTime& out) {
  if (civil.year < kDosFirstYear || civil.year > kDosLastYear || !IsValidCivil(civil)) return false;
  out.date = uint16_t(((civil.year - kDosFirstYear) << 9) | (civil.month << 5) | civil.day);
  // Odd seconds lose one: 59 is stored as 29 and decodes as 58.
  out.time = uint16_t((civil.hour << 11) | (civil.minute << 5) | (civil.second / 2));
  return true;
}

// 1601-01-01 00:00:00.000 gives 0; each millisecond adds kTicksPerMillisecond ticks.
bool CivilToFileTime(const CivilTime& civil, FileTime& out) {
  if (civil.year < kFileTimeFirstYear || civil.year > kFileTimeLastYear || !IsValidCivil(civil)) return false;
  const int64_t days = DaysSince1601(civil.year, civil.month, civil.day);
  const int64_t seconds = days * kSecondsPerDay + civil.hour * 3600 + civil.minute * 60 + civil.second;
  out = FileTime(seconds) * kFileTimeTicksPerSecond + FileTime(civil.millisecond) * kTicksPerMillisecond;
  return true;
}

bool FileTimeToCivil(FileTime time, CivilTime& out) {
  const auto seconds = int64_t(time / kFileTimeTicksPerSecond);
  CivilTime civil;
  CivilFromDays(seconds / kSecondsPerDay, civil);
  // Past kFileTimeLastYear the result is refused, even though the day count itself could go
  // further.
  if (civil.year > kFileTimeLastYear) return false;
  const int64_t secondOfDay = seconds % kSecondsPerDay;
  civil.hour = int(secondOfDay / 3600);
  civil.minute = int(secondOfDay / 60 % 60);
  civil.second = int(secondOfDay % 60);
  civil.millisecond = int(time % kFileTimeTicksPerSecond / kTicksPerMillisecond);
  out = civil;
  return true;
}

// One tick before 1970: remainder 1, seconds -1, nanoseconds (ticks per second - 1) * 100, the top
// of the range.
void FileTimeToUnix(FileTime time, int64_t& seconds, int32_t& nanoseconds) {
  // Floor division, so the nanoseconds stay in 0..999999900 on both sides of 1970.
  if (time >= kUnixEpochAsFileTime) {
    const FileTime ticks = time - kUnixEpochAsFileTime;
    seconds = int64_t(ticks / kFileTimeTicksPerSecond);
    nanoseconds = int32_t(ticks % kFileTimeTicksPerSecond * 100);
    return;
  }
  const FileTime ticks = kUnixEpochAsFileTime - time;
  const FileTime remainder = ticks % kFileTimeTicksPerSecond;
  seconds = -int64_t(ticks / kFileTimeTicksPerSecond) - (remainder != 0 ? 1 : 0);
  nanoseconds = remainder != 0 ? int32_t((kFileTimeTicksPerSecond - remainder) * 100) : 0;
}

FileTime UnixToFileTime(int64_t seconds, int32_t nanoseconds) {
  constexpr FileTime kMaxFileTime = std::numeric_limits<FileTime>::max();
  constexpr int64_t kMaxSeconds = int64_t((kMaxFileTime - kUnixEpochAsFileTime) / kFileTimeTicksPerSecond);
  // Times before 1601 clamp to 0, times past the largest FileTime clamp to its maximum.
  if (seconds < -kUnixEpochSeconds) return 0;
  if (seconds > kMaxSeconds) return kMaxFileTime;
  const FileTime base = seconds >= 0 ? kUnixEpochAsFileTime + FileTime(seconds) * kFileTimeTicksPerSecond
                                     : kUnixEpochAsFileTime - FileTime(-seconds) * kFileTimeTicksPerSecond;
  // -150 ns gives -1 tick.
  const int64_t ticks = nanoseconds / 100;  // sub-tick parts are dropped toward zero
  // Adding the tick part saturates the same way, at 0 below and at the maximum above.
  if (ticks < 0) return base < FileTime(-ticks) ? 0 : base - FileTime(-ticks);
  return kMaxFileTime - base < FileTime(ticks) ? kMaxFileTime : base + FileTime(ticks);
}

}  // namespace kvr
