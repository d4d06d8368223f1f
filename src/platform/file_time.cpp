// Local time through the C library (tzset + localtime_r / mktime), so the TZ variable and the zone's
// daylight-saving history apply to each date. A local time that falls into a daylight-saving gap or
// repeats at the end of daylight saving is resolved the way mktime resolves it with tm_isdst = -1.
#include "platform/file_time.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>

namespace kvr {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochSeconds = int64_t(kUnixEpochAsFileTime / kFileTimeTicksPerSecond);
// Last whole second a FileTime can hold, counted from 1970.
constexpr int64_t kMaxUnixSeconds = int64_t(UINT64_MAX / kFileTimeTicksPerSecond) - kEpochSeconds - 1;

bool UnixToFileTimeChecked(int64_t seconds, int64_t ticks, FileTime& out) {
  if (seconds < -kEpochSeconds || seconds > kMaxUnixSeconds) return false;
  out = FileTime(seconds + kEpochSeconds) * kFileTimeTicksPerSecond + FileTime(ticks);
  return true;
}

int64_t WholeUnixSeconds(FileTime time) { return int64_t(time / kFileTimeTicksPerSecond) - kEpochSeconds; }
int64_t SubSecondTicks(FileTime time) { return int64_t(time % kFileTimeTicksPerSecond); }

timespec ToTimespec(const FileTime* time) {
  timespec ts{};
  if (time == nullptr) {
    ts.tv_nsec = UTIME_OMIT;
  } else {
    ts.tv_sec = static_cast<time_t>(WholeUnixSeconds(*time));
    ts.tv_nsec = static_cast<long>(SubSecondTicks(*time) * 100);
  }
  return ts;
}

}  // namespace

bool LocalToUtc(FileTime local, FileTime& utc) {
  CivilTime civil;
  if (!FileTimeToCivil(local, civil)) return false;
  struct tm tm {};
  tm.tm_year = civil.year - 1900;
  tm.tm_mon = civil.month - 1;
  tm.tm_mday = civil.day;
  tm.tm_hour = civil.hour;
  tm.tm_min = civil.minute;
  tm.tm_sec = civil.second;
  tm.tm_isdst = -1;
  tm.tm_wday = -1;  // mktime fills it on success; -1 is also a valid result, so this tells them apart
  ::tzset();
  time_t seconds = ::mktime(&tm);
  if (seconds == time_t(-1) && tm.tm_wday == -1) return false;
  return UnixToFileTimeChecked(int64_t(seconds), SubSecondTicks(local), utc);
}

bool UtcToLocal(FileTime utc, FileTime& local) {
  time_t seconds = static_cast<time_t>(WholeUnixSeconds(utc));
  struct tm tm {};
  ::tzset();  // glibc's localtime_r reads TZ only once otherwise
  if (::localtime_r(&seconds, &tm) == nullptr) return false;
  CivilTime civil;
  civil.year = tm.tm_year + 1900;
  civil.month = tm.tm_mon + 1;
  civil.day = tm.tm_mday;
  civil.hour = tm.tm_hour;
  civil.minute = tm.tm_min;
  civil.second = tm.tm_sec < 59 ? tm.tm_sec : 59;  // a leap second of a "right/" zone
  FileTime whole;
  if (!CivilToFileTime(civil, whole)) return false;
  local = whole + FileTime(SubSecondTicks(utc));
  return true;
}

bool DosToUtc(DosDateTime dos, FileTime& utc) {
  CivilTime civil;
  FileTime local;
  return DosToCivil(dos, civil) && CivilToFileTime(civil, local) && LocalToUtc(local, utc);
}

bool UtcToDos(FileTime utc, DosDateTime& dos) {
  FileTime local;
  CivilTime civil;
  return UtcToLocal(utc, local) && FileTimeToCivil(local, civil) && CivilToDos(civil, dos);
}

int SetFileTimes(FileHandle file, const FileTime* creation, const FileTime* access, const FileTime* write) {
  (void)creation;  // Linux keeps a birth time but offers no call to set it
  const timespec times[2] = {ToTimespec(access), ToTimespec(write)};
  return ::futimens(file, times) == 0 ? 0 : errno;
}

int SetTimesFromDos(FileHandle file, DosDateTime dos) {
  FileTime utc;
  if (!DosToUtc(dos, utc)) return EINVAL;
  return SetFileTimes(file, &utc, &utc, &utc);
}

bool LastWriteTime(const char* path, FileTime& utc) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) return false;
  return UnixToFileTimeChecked(int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec / 100), utc);
}

CivilTime CurrentSystemTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  FileTime time = kUnixEpochAsFileTime;
  UnixToFileTimeChecked(int64_t(now.tv_sec), int64_t(now.tv_nsec / 100), time);
  CivilTime civil;
  FileTimeToCivil(time, civil);
  return civil;
}

int64_t CurrentUnixSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return int64_t(now.tv_sec);
}

}  // namespace kvr
