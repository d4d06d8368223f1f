// Local time through the platform's zone conversion, then plain digits.
#include "frontend/date_text.h"

#include "platform/file_time.h"

namespace kvr {
namespace {

void AppendDigits(std::string& out, int value, int width) {
  // A negative value prints as 0. The padding only adds leading zeros and never cuts digits.
  std::string digits = std::to_string(value < 0 ? 0 : value);
  if (int(digits.size()) < width) out.append(size_t(width) - digits.size(), '0');
  out += digits;
}

}  // namespace

void LocalDateTimeTexts(FileTime utc, std::string& date, std::string& time) {
  // Clearing first makes a failed conversion leave both texts empty.
  date.clear();
  time.clear();
  FileTime local = 0;
  CivilTime civil;
  // If either the zone conversion or the split into fields fails, nothing is appended.
  if (!UtcToLocal(utc, local) || !FileTimeToCivil(local, civil)) return;
  AppendDigits(date, civil.year, 4);
  date += '-';
  AppendDigits(date, civil.month, 2);
  date += '-';
  AppendDigits(date, civil.day, 2);
  AppendDigits(time, civil.hour, 2);
  time += ':';
  AppendDigits(time, civil.minute, 2);
  time += ':';
  AppendDigits(time, civil.second, 2);
}

}  // namespace kvr
