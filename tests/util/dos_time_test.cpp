// MS-DOS date-times, calendar times and FileTimes: known instants, field validation, the 1601 and
// 1980 boundaries, and a day-by-day walk against a naive calendar to pin down every leap rule.
#include "util/dos_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace kvr {
namespace {

// Builds a CivilTime field by field so rows can list instants inline; it sets no dayOfWeek, and
// the tests read that field only from conversion results.
CivilTime Civil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                int millisecond = 0) {
  CivilTime c;
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  c.millisecond = millisecond;
  return c;
}

// Compares every field except dayOfWeek, so callers check the weekday separately wherever the
// expected value has one.
void ExpectSameInstant(const CivilTime& got, const CivilTime& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
  EXPECT_EQ(got.millisecond, want.millisecond);
}

// FileTime ticks are 100 ns (10,000 per millisecond, as the 789 * 10000 below and the 9999-tick
// test show), so one day is 86400 × 10^7 ticks.
constexpr FileTime kTicksPerDay = 86400 * kFileTimeTicksPerSecond;

TEST(DosTimeTest, ConvertsKnownInstants) {
  struct Row {
    uint32_t dos;
    CivilTime civil;
    int dayOfWeek;
    FileTime fileTime;
  };
  // Each row is checked three ways: packed DOS to civil, civil back to the same packed value, and
  // civil to FileTime and back. dayOfWeek counts Sunday as 0, so the Monday in 2006 is 1. The
  // third row is the last DOS instant: 23:59:58, because DOS stores seconds in two-second units.
  const Row rows[] = {
      {0x346D7220u, Civil(2006, 3, 13, 14, 17, 0), 1, 127867330200000000ull},
      {0x00210000u, Civil(1980, 1, 1), 2, 119600064000000000ull},
      {0xFF9FBF7Du, Civil(2107, 12, 31, 23, 59, 58), 6, 159992927980000000ull},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dos);
    CivilTime civil;
    ASSERT_TRUE(DosToCivil(DosDateTime::FromPacked(row.dos), civil));
    ExpectSameInstant(civil, row.civil);
    EXPECT_EQ(civil.dayOfWeek, row.dayOfWeek);

    DosDateTime dos;
    ASSERT_TRUE(CivilToDos(row.civil, dos));
    EXPECT_EQ(dos.Packed(), row.dos);

    FileTime fileTime = 0;
    ASSERT_TRUE(CivilToFileTime(row.civil, fileTime));
    EXPECT_EQ(fileTime, row.fileTime);
    ASSERT_TRUE(FileTimeToCivil(fileTime, civil));
    ExpectSameInstant(civil, row.civil);
    EXPECT_EQ(civil.dayOfWeek, row.dayOfWeek);
  }
}

TEST(DosTimeTest, RejectsInvalidDosFields) {
  struct Row {
    const char* name;
    uint16_t date;
    uint16_t time;
  };
  // The date packs year−1980 into bits 9–15, the month into bits 5–8 and the day into bits 0–4.
  // The time packs the hour into bits 11–15, the minute into bits 5–10 and seconds halved into
  // bits 0–4, so a time of 30 means second 60. 0x0021 is 1980-01-01: month 1 << 5 = 0x20, plus day
  // 1.
  const Row rows[] = {
      {"all zero (month 0, day 0)", 0x0000, 0x0000},
      {"month 13", uint16_t((26 << 9) | (13 << 5) | 1), 0},
      {"day 0", uint16_t((26 << 9) | (3 << 5) | 0), 0},
      {"April 31", uint16_t((26 << 9) | (4 << 5) | 31), 0},
      {"Feb 29 2001", uint16_t((21 << 9) | (2 << 5) | 29), 0},
      {"Feb 30 2000", uint16_t((20 << 9) | (2 << 5) | 30), 0},
      {"hour 24", 0x0021, uint16_t(24 << 11)},
      {"minute 60", 0x0021, uint16_t(60 << 5)},
      {"second 60", 0x0021, 30},
  };
  for (const Row& row : rows) {
    // The output is preset to 1999-09-09 so the next check can prove that a rejected value leaves
    // it untouched.
    CivilTime civil = Civil(1999, 9, 9);
    EXPECT_FALSE(DosToCivil({row.date, row.time}, civil)) << row.name;
    EXPECT_EQ(civil.year, 1999) << row.name << ": output touched";
  }
  CivilTime leapDay;
  // 2000 is divisible by 400, so its February 29 is valid, while 2001's is not.
  EXPECT_TRUE(DosToCivil({uint16_t((20 << 9) | (2 << 5) | 29), 0}, leapDay));  // 2000-02-29
}

TEST(DosTimeTest, CivilToDosChecksRangeAndRoundsSecondsDown) {
  struct Row {
    const char* name;
    CivilTime civil;
    bool ok;
    uint32_t dos;
  };
  // 59.999 seconds truncates to 58 because DOS keeps two-second units. The low five bits of
  // 0x346D723D are 0x1D = 29, where the 14:17:00 instant has 0. Milliseconds are dropped and never
  // round up into the next unit.
  const Row rows[] = {
      {"first instant", Civil(1980, 1, 1), true, 0x00210000u},
      {"odd second", Civil(2006, 3, 13, 14, 17, 59, 999), true, 0x346D723Du},
      {"1979", Civil(1979, 12, 31, 23, 59, 59), false, 0},
      {"2108", Civil(2108, 1, 1), false, 0},
      {"month 13", Civil(2000, 13, 1), false, 0},
      {"Feb 29 2001", Civil(2001, 2, 29), false, 0},
      {"hour 24", Civil(2000, 1, 1, 24), false, 0},
      {"negative minute", Civil(2000, 1, 1, 0, -1), false, 0},
  };
  for (const Row& row : rows) {
    DosDateTime dos;
    EXPECT_EQ(CivilToDos(row.civil, dos), row.ok) << row.name;
    if (row.ok) {
      EXPECT_EQ(dos.Packed(), row.dos) << row.name;
    }
  }
}

TEST(DosTimeTest, FileTimeRangeEnds) {
  // Starts at 1 so the first check proves the call wrote 0 rather than leaving the value alone.
  FileTime fileTime = 1;
  ASSERT_TRUE(CivilToFileTime(Civil(1601, 1, 1), fileTime));
  EXPECT_EQ(fileTime, 0u);
  ASSERT_TRUE(CivilToFileTime(Civil(1970, 1, 1), fileTime));
  EXPECT_EQ(fileTime, kUnixEpochAsFileTime);
  // These are rejected: one millisecond before tick 0, February 29 of 1900 (divisible by 100 but
  // not by 400), a millisecond field of 1000, and any year past 30827.
  EXPECT_FALSE(CivilToFileTime(Civil(1600, 12, 31, 23, 59, 59, 999), fileTime));
  EXPECT_FALSE(CivilToFileTime(Civil(1900, 2, 29), fileTime));
  EXPECT_FALSE(CivilToFileTime(Civil(2000, 1, 1, 0, 0, 0, 1000), fileTime));
  EXPECT_FALSE(CivilToFileTime(Civil(30828, 1, 1), fileTime));

  const CivilTime last = Civil(30827, 12, 31, 23, 59, 59, 999);
  ASSERT_TRUE(CivilToFileTime(last, fileTime));
  CivilTime civil;
  // last is the final whole millisecond that converts. 9999 further ticks still fall inside it;
  // 10000 reach the next millisecond and fail, as does the largest FileTime.
  ASSERT_TRUE(FileTimeToCivil(fileTime + 9999, civil));  // sub-millisecond ticks are dropped
  ExpectSameInstant(civil, last);
  EXPECT_FALSE(FileTimeToCivil(fileTime + 10000, civil));
  EXPECT_FALSE(FileTimeToCivil(std::numeric_limits<FileTime>::max(), civil));

  ASSERT_TRUE(FileTimeToCivil(0, civil));
  ExpectSameInstant(civil, Civil(1601, 1, 1));
  EXPECT_EQ(civil.dayOfWeek, 1);  // a Monday
}

TEST(DosTimeTest, EveryDayAgreesWithANaiveCalendar) {
  const int daysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Each step moves one day at a fixed 12:34:56.789, so the time-of-day arithmetic is tested on
  // every date. The walk runs from 1601 to the end of 2499, about 328,000 days, each converted
  // both ways.
  CivilTime want = Civil(1601, 1, 1, 12, 34, 56, 789);
  const FileTime timeOfDay = ((12 * 60 + 34) * 60 + 56) * kFileTimeTicksPerSecond + 789 * 10000;
  int dayOfWeek = 1;
  for (FileTime day = 0; want.year < 2500; ++day) {
    CivilTime got;
    ASSERT_TRUE(FileTimeToCivil(day * kTicksPerDay + timeOfDay, got));
    ExpectSameInstant(got, want);
    ASSERT_EQ(got.dayOfWeek, dayOfWeek) << want.year << "-" << want.month << "-" << want.day;
    FileTime back = 0;
    ASSERT_TRUE(CivilToFileTime(want, back));
    ASSERT_EQ(back, day * kTicksPerDay + timeOfDay);

    // The Gregorian leap rule, written out directly as the independent reference.
    const bool leap = (want.year % 4 == 0 && want.year % 100 != 0) || want.year % 400 == 0;
    const int monthLength = daysInMonth[want.month - 1] + (want.month == 2 && leap ? 1 : 0);
    if (++want.day > monthLength) {
      want.day = 1;
      if (++want.month > 12) {
        want.month = 1;
        ++want.year;
      }
    }
    // The weekday advances mod 7, starting from Monday (1) on 1601-01-01.
    dayOfWeek = (dayOfWeek + 1) % 7;
  }
}

TEST(DosTimeTest, ConvertsToAndFromUnixTime) {
  struct Row {
    FileTime fileTime;
    int64_t seconds;
    int32_t nanoseconds;
  };
  // FileTimeToUnix rounds toward earlier time, so nanoseconds stay in 0..999,999,999. One tick
  // before the epoch is second −1 plus 999,999,900 ns, not second 0 minus 100 ns. UnixToFileTime
  // must map each pair back exactly. The last row is the largest FileTime.
  const Row rows[] = {
      {kUnixEpochAsFileTime, 0, 0},
      {kUnixEpochAsFileTime + 1, 0, 100},
      {kUnixEpochAsFileTime - 1, -1, 999999900},
      {kUnixEpochAsFileTime - kFileTimeTicksPerSecond, -1, 0},
      {0, -11644473600, 0},
      {127867330200000000ull, 1142259420, 0},  // 2006-03-13 14:17:00
      {std::numeric_limits<FileTime>::max(), 1833029933770, 955161500},
  };
  for (const Row& row : rows) {
    int64_t seconds = 0;
    int32_t nanoseconds = 0;
    FileTimeToUnix(row.fileTime, seconds, nanoseconds);
    EXPECT_EQ(seconds, row.seconds) << row.fileTime;
    EXPECT_EQ(nanoseconds, row.nanoseconds) << row.fileTime;
    EXPECT_EQ(UnixToFileTime(row.seconds, row.nanoseconds), row.fileTime) << row.fileTime;
  }
  // Out of range instants saturate instead of wrapping.
  EXPECT_EQ(UnixToFileTime(-11644473601, 0), 0u);
  // −11644473600 s is tick 0, as a row above shows, so even 100 ns earlier saturates to 0. The
  // last second of the largest FileTime with 999,999,999 ns lies past the largest tick and
  // saturates to the maximum.
  EXPECT_EQ(UnixToFileTime(-11644473600, -100), 0u);
  EXPECT_EQ(UnixToFileTime(std::numeric_limits<int64_t>::min(), 0), 0u);
  EXPECT_EQ(UnixToFileTime(std::numeric_limits<int64_t>::max(), 0), std::numeric_limits<FileTime>::max());
  EXPECT_EQ(UnixToFileTime(1833029933770, 999999999), std::numeric_limits<FileTime>::max());
}

}  // namespace
}  // namespace kvr
