// Tests of local-time conversions under fixed time zones (POSIX rule strings, so no zone database is
// needed) and of file times set from MS-DOS stamps.
#include "platform/file_time.h"

#include <sys/stat.h>
#include <time.h>

#include "platform_fixture.h"

namespace kvr {
namespace {

// Central European rules as in force in 2006: CET, CEST from the last Sunday of March 02:00 to the last
// Sunday of October 03:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// Checks conversions between local time, UTC, MS-DOS stamps and FileTime ticks under fixed TZ
// settings, and the times these put on real files. ScopedTimeZone sets each zone and calls tzset.
// One test changes only TZ, to see that the conversions notice it without tzset. Civil builds the
// tick values used as inputs and expectations, and results are read back through stat or
// LastWriteTime.
constexpr const char* kUtc = "UTC0";
// One hour in FileTime ticks, used to check the two-hour summer offset.
constexpr FileTime kTicksPerHour = 3600 * kFileTimeTicksPerSecond;

class ScopedTimeZone {
 public:
  // tzset runs after TZ is set so the C library's zone state matches the new value.
  explicit ScopedTimeZone(const char* zone) {
    env_.emplace("TZ", std::string(zone));
    tzset();
  }
  ~ScopedTimeZone() {
    // The variable is restored before tzset runs; as a plain member it would be restored only
    // after this body, leaving tzset to reread the test's zone.
    env_.reset();
    tzset();
  }
  // Not copyable, so only one object restores TZ.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<test::ScopedEnv> env_;
};

// Packs calendar fields into ticks; if CivilToFileTime rejects them it returns 0 and fails the
// current test.
FileTime Civil(int year, int month, int day, int hour, int minute, int second) {
  CivilTime civil;
  civil.year = year;
  civil.month = month;
  civil.day = day;
  civil.hour = hour;
  civil.minute = minute;
  civil.second = second;
  FileTime time = 0;
  EXPECT_TRUE(CivilToFileTime(civil, time));
  return time;
}

class FileTimeTest : public test::TempFolderTest {};

TEST_F(FileTimeTest, DosStampRestoresAsLocalTime) {
  const DosDateTime dos = DosDateTime::FromPacked(0x346D7220);  // 2006-03-13 14:17:00
  struct Row {
    const char* zone;
    int64_t utcOffsetSeconds;
  };
  // On 13 March 2006 Berlin is still on CET, one hour ahead of UTC; the UTC zone has no offset.
  for (const Row& row : {Row{kBerlin, 3600}, Row{kUtc, 0}}) {
    SCOPED_TRACE(row.zone);
    ScopedTimeZone zone(row.zone);
    std::string path = At("stamped");
    ScopedFile file(OpenFile(path.c_str(), "w"));
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(SetTimesFromDos(file.Get(), dos), 0);

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    struct tm want {};
    // tm_year counts from 1900 and tm_mon from 0, so these fields mean 2006-03-13 14:17, which
    // timegm reads as UTC.
    want.tm_year = 106;
    want.tm_mon = 2;
    want.tm_mday = 13;
    want.tm_hour = 14;
    want.tm_min = 17;
    // The stamp is applied as local time, so in Berlin the stored instant is 3600 seconds before
    // the same clock reading taken as UTC.
    EXPECT_EQ(st.st_mtim.tv_sec, timegm(&want) - row.utcOffsetSeconds);
    EXPECT_EQ(st.st_atim.tv_sec, st.st_mtim.tv_sec);
    struct tm local {};
    ASSERT_NE(localtime_r(&st.st_mtim.tv_sec, &local), nullptr);
    EXPECT_EQ(local.tm_hour, 14);
    EXPECT_EQ(local.tm_min, 17);

    FileTime written = 0;
    ASSERT_TRUE(LastWriteTime(path.c_str(), written));
    DosDateTime back;
    ASSERT_TRUE(UtcToDos(written, back));
    // Converting the stored write time back must give the same packed stamp.
    EXPECT_EQ(back.Packed(), 0x346D7220u);
  }
}

TEST_F(FileTimeTest, InvalidDosStampChangesNothing) {
  std::string path = At("f");
  ScopedFile file(OpenFile(path.c_str(), "w"));
  FileTime before = 0;
  ASSERT_TRUE(LastWriteTime(path.c_str(), before));
  // The DOS date sits in the high 16 bits: year since 1980 from bit 9, month from bit 5, day in
  // the low bits. Here that is 26, 13 and 1, an impossible month, with time zero.
  const DosDateTime month13 = DosDateTime::FromPacked(((26u << 9 | 13u << 5 | 1u) << 16));
  // An invalid stamp returns EINVAL and leaves the write time as it was.
  EXPECT_EQ(SetTimesFromDos(file.Get(), month13), EINVAL);
  FileTime after = 0;
  ASSERT_TRUE(LastWriteTime(path.c_str(), after));
  EXPECT_EQ(after, before);
  FileTime utc;
  EXPECT_FALSE(DosToUtc(month13, utc));
}

TEST_F(FileTimeTest, LocalUtcRoundTrips) {
  struct Row {
    const char* name;
    const char* zone;
    FileTime local;
    FileTime utc;
  };
  const FileTime fraction = 1234567;  // sub-second ticks survive both ways
  // Berlin is one hour ahead in winter and two in summer. Spring skips 02:00 to 03:00 local, so
  // 01:59:59 and 03:00 map to 00:59:59 and 01:00 UTC. After the autumn change, 03:30 is back on
  // CET. The 1960 row needs times before the Unix epoch.
  const Row rows[] = {
      {"berlin winter", kBerlin, Civil(2006, 1, 15, 12, 0, 0), Civil(2006, 1, 15, 11, 0, 0)},
      {"berlin summer", kBerlin, Civil(2006, 7, 15, 12, 0, 0), Civil(2006, 7, 15, 10, 0, 0)},
      {"before the spring change", kBerlin, Civil(2006, 3, 26, 1, 59, 59), Civil(2006, 3, 26, 0, 59, 59)},
      {"after the spring change", kBerlin, Civil(2006, 3, 26, 3, 0, 0), Civil(2006, 3, 26, 1, 0, 0)},
      {"after the autumn change", kBerlin, Civil(2006, 10, 29, 3, 30, 0), Civil(2006, 10, 29, 2, 30, 0)},
      {"across midnight", kBerlin, Civil(2007, 1, 1, 0, 30, 0), Civil(2006, 12, 31, 23, 30, 0)},
      {"utc", kUtc, Civil(2006, 3, 13, 14, 17, 0), Civil(2006, 3, 13, 14, 17, 0)},
      {"before 1970", kBerlin, Civil(1960, 1, 15, 12, 0, 0), Civil(1960, 1, 15, 11, 0, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedTimeZone zone(row.zone);
    FileTime utc = 0;
    ASSERT_TRUE(LocalToUtc(row.local + fraction, utc));
    EXPECT_EQ(utc, row.utc + fraction);
    FileTime local = 0;
    ASSERT_TRUE(UtcToLocal(row.utc + fraction, local));
    EXPECT_EQ(local, row.local + fraction);
  }
}

TEST_F(FileTimeTest, ZoneChangeTakesEffectAtOnce) {
  const FileTime utc = Civil(2006, 7, 1, 0, 0, 0);
  FileTime local = 0;
  {
    ScopedTimeZone zone(kUtc);
    ASSERT_TRUE(UtcToLocal(utc, local));
    EXPECT_EQ(local, utc);
  }
  // Only the variable changes here: the conversions must pick it up without the caller's tzset.
  test::ScopedEnv berlin("TZ", std::string(kBerlin));
  ASSERT_TRUE(UtcToLocal(utc, local));
  EXPECT_EQ(local, utc + 2 * kTicksPerHour);
  FileTime back = 0;
  ASSERT_TRUE(LocalToUtc(local, back));
  EXPECT_EQ(back, utc);
}

TEST_F(FileTimeTest, DosRangeLimits) {
  ScopedTimeZone zone(kUtc);
  DosDateTime dos;
  // The DOS range starts at 1980-01-01, so the last second of 1979 cannot be stored.
  EXPECT_FALSE(UtcToDos(Civil(1979, 12, 31, 23, 59, 59), dos));
  ASSERT_TRUE(UtcToDos(Civil(1980, 1, 1, 0, 0, 1), dos));
  EXPECT_EQ(dos.Packed(), (0u << 9 | 1u << 5 | 1u) << 16);  // seconds round down to even
  FileTime utc = 0;
  // The largest tick value is refused rather than converted.
  EXPECT_FALSE(LocalToUtc(~FileTime(0), utc));
}

TEST_F(FileTimeTest, NullTimesAreLeftAlone) {
  std::string path = At("f");
  ScopedFile file(OpenFile(path.c_str(), "w"));
  const FileTime access = Civil(2001, 2, 3, 4, 5, 6) + 7000;
  const FileTime write = Civil(2002, 3, 4, 5, 6, 7);
  const FileTime creation = Civil(1999, 1, 1, 0, 0, 0);
  // All three times are set first so the second call can show that null pointers keep their times.
  ASSERT_EQ(SetFileTimes(file.Get(), &creation, &access, &write), 0);
  const FileTime newer = Civil(2010, 1, 1, 0, 0, 0);
  ASSERT_EQ(SetFileTimes(file.Get(), nullptr, nullptr, &newer), 0);

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The access time, rebuilt from seconds and nanoseconds, still equals the first call's value,
  // its 7000 extra ticks included.
  EXPECT_EQ(UnixToFileTime(st.st_atim.tv_sec, int32_t(st.st_atim.tv_nsec)), access);
  FileTime written = 0;
  ASSERT_TRUE(LastWriteTime(path.c_str(), written));
  EXPECT_EQ(written, newer);
  // An invalid handle gives a nonzero result, and a missing path gives false.
  EXPECT_NE(SetFileTimes(kInvalidFile, nullptr, &access, &write), 0);
  EXPECT_FALSE(LastWriteTime(At("missing").c_str(), written));
}

TEST_F(FileTimeTest, ClockAgreesWithSystem) {
  // Up to three tries; each reads the seconds on both sides of CurrentSystemTime and compares only
  // when they agree.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int64_t seconds = CurrentUnixSeconds();
    CivilTime now = CurrentSystemTime();
    if (CurrentUnixSeconds() != seconds) continue;  // the second turned over in between
    time_t t = time_t(seconds);
    struct tm want {};
    ASSERT_NE(gmtime_r(&t, &want), nullptr);
    // CivilTime holds the real year and a month from 1, unlike struct tm.
    EXPECT_EQ(now.year, want.tm_year + 1900);
    EXPECT_EQ(now.month, want.tm_mon + 1);
    EXPECT_EQ(now.day, want.tm_mday);
    EXPECT_EQ(now.hour, want.tm_hour);
    EXPECT_EQ(now.minute, want.tm_min);
    EXPECT_EQ(now.second, want.tm_sec);
    return;
  }
  // Reached only if the second changed during all three tries.
  FAIL() << "clock kept moving";
}

}  // namespace
}  // namespace kvr
