/*
 * Checks the conversions between calendar parts, Unix seconds and day numbers, which are doubles
 * counting days from 30 December 1899 with the time of day as the fraction. Fixed pairs pin both
 * directions, and a stride through a late day checks the rounding to milliseconds. The time zone
 * and the clock belong to the whole process, so a test that changes either must put it back before
 * the next one runs.
 */
#include "DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace plat;

namespace {

// DayOfWeek stays 0 here, so the encoder gets no weekday and the decoder has to work it out from
// the day number.
TDateParts Parts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    TDateParts p{};
    p.Year = y;
    p.Month = mo;
    p.Day = d;
    p.Hour = h;
    p.Minute = mi;
    p.Second = s;
    p.Millisecond = ms;
    return p;
}

// DayOfWeek runs from 1 for Sunday to 7 for Saturday.
struct TGolden {
    TDateParts P;
    double Value;
    int DayOfWeek;
};

TEST(DateTimeTest, GoldenValues) {
    const TGolden cases[] = {
        {Parts(1899, 12, 30), 0.0, 7},  // day 0, a Saturday
        {Parts(1899, 12, 31), 1.0, 1},
        {Parts(1900, 1, 1), 2.0, 2},
        {Parts(1900, 2, 28), 60.0, 4},
        {Parts(1900, 3, 1), 61.0, 5},
        {Parts(2000, 1, 1), 36526.0, 7},
        {Parts(2000, 2, 29, 18), 36585.75, 3},
        {Parts(2024, 3, 15, 12, 30, 45, 500), 45366.0 + 45045.5 / 86400.0, 6},
        {Parts(1899, 12, 29, 6), -1.25, 6},  // before day 0 the time still counts forward
        {Parts(1899, 1, 1), -363.0, 1},
    };
    // The tolerance of 1e-9 day is about 0.09 ms, finer than the millisecond the parts can hold.
    for (const auto& c : cases) {
        EXPECT_NEAR(EncodeDateTime(c.P), c.Value, 1e-9) << c.P.Day << "." << c.P.Month << "." << c.P.Year;
        TDateParts back = DecodeDateTime(c.Value);
        EXPECT_EQ(back.Year, c.P.Year) << c.Value;
        EXPECT_EQ(back.Month, c.P.Month) << c.Value;
        EXPECT_EQ(back.Day, c.P.Day) << c.Value;
        EXPECT_EQ(back.Hour, c.P.Hour) << c.Value;
        EXPECT_EQ(back.Minute, c.P.Minute) << c.Value;
        EXPECT_EQ(back.Second, c.P.Second) << c.Value;
        EXPECT_EQ(back.Millisecond, c.P.Millisecond) << c.Value;
        EXPECT_EQ(back.DayOfWeek, c.DayOfWeek) << c.Value;
    }
}

TEST(DateTimeTest, EveryMillisecondOfADaySurvivesARoundTrip) {
    // A stride through one day; the day itself is far from day 0 so that the
    // fraction has the fewest bits left.
    for (int ms = 0; ms < 86400000; ms += 8641) {
        // Splits the running count into fields: 8641000 ms gives 2 h, 24 min, 1 s and 0 ms.
        TDateParts p = Parts(2099, 12, 31, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        TDateParts back = DecodeDateTime(EncodeDateTime(p));
        ASSERT_EQ(back.Day, 31) << ms;
        ASSERT_EQ(back.Hour * 3600000 + back.Minute * 60000 + back.Second * 1000 + back.Millisecond, ms);
    }
}

// 1e-10 day is under 9 microseconds, so the time rounds to a full 86400000 ms. That must carry
// from 31 December into 1 January, not come out as hour 24.
TEST(DateTimeTest, AFractionJustBelowMidnightIsTheNextDay) {
    TDateParts p = DecodeDateTime(2.0 - 1e-10);
    EXPECT_EQ(p.Day, 1);
    EXPECT_EQ(p.Month, 1);
    EXPECT_EQ(p.Year, 1900);
    EXPECT_EQ(p.Hour, 0);
    EXPECT_EQ(p.Millisecond, 0);
}

TEST(DateTimeTest, OutOfRangeFieldsCarry) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(Parts(1899, 13, 1)), 2.0);   // month 13 is January of the next year
    EXPECT_DOUBLE_EQ(EncodeDateTime(Parts(1900, 1, 0)), 1.0);    // day 0 is the last day before
    EXPECT_DOUBLE_EQ(EncodeDateTime(Parts(1900, 1, 1, 24)), 3.0);
}

// Runs the test in a fixed time zone and restores the old one.
class TScopedTz {
public:
    explicit TScopedTz(const char* tz) {
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) Old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TScopedTz() {
        if (Old)
            ::setenv("TZ", Old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> Old;
};

TEST(DateTimeTest, UnixTimesInLocalTime) {
    {
        TScopedTz tz("UTC0");
        EXPECT_DOUBLE_EQ(DateTimeFromUnix(0), 25569.0);
        EXPECT_NEAR(DateTimeFromUnix(1700000000), 25569.0 + 1700000000.0 / 86400.0, 1e-9);
        EXPECT_EQ(UnixFromDateTime(25569.5), 43200);
        EXPECT_EQ(UnixFromDateTime(DateTimeFromUnix(1700000000)), 1700000000);
    }
    {
        // POSIX zone strings count westwards, so -3 is three hours ahead of UTC, and 3/24 is
        // 0.125.
        TScopedTz tz("MSK-3");
        EXPECT_DOUBLE_EQ(DateTimeFromUnix(0), 25569.125);
        EXPECT_EQ(UnixFromDateTime(25569.125), 0);
    }
}

double FixedClock() { return 45366.5; }

TEST(DateTimeTest, ClockCanBeReplaced) {
    double before = NowDateTime();
    EXPECT_GT(before, 45000.0);
    SetClockForTests(&FixedClock);
    EXPECT_DOUBLE_EQ(NowDateTime(), 45366.5);
    // Null brings the real clock back; a clock still fixed at March 2024 would fail the comparison
    // with the earlier reading.
    SetClockForTests(nullptr);
    double after = NowDateTime();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, 1.0);
}

TEST(DateTimeTest, NowIsLocalTime) {
    TScopedTz tz("UTC0");
    std::time_t t = std::time(nullptr);
    double now = NowDateTime();
    EXPECT_NEAR(now, DateTimeFromUnix(t), 2.0 / 86400.0);
}

}  // namespace
