/*
 * Converts between calendar parts, Unix times and day numbers with a time-of-day fraction. Unix
 * times pass through local calendar parts in both directions, so the time zone is applied by the C
 * library and the day arithmetic stays free of it. The current time comes from the system clock
 * unless a test clock is set.
 */
#include "DateTime.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace plat {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1 January 1970 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day falls at its end and the month lengths before
    // it never shift.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1, not 0, which keeps yoe within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here; April gives (153 * 1 + 2) / 5 = 31, the days of March before it.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: it splits off the 400-year era, then the year, then the
// March-based month.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the right year even on
    // the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    y = static_cast<int>(yy + (m <= 2));
}

// Day 0 of the day numbering: 30 December 1899.
const std::int64_t kEpochShift = DaysFromCivil(1899, 12, 30);

std::atomic<double (*)()> TestClock{nullptr};

double RealNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return DateTimeFromUnix(ts.tv_sec) + static_cast<double>(ts.tv_nsec / 1000000) / kMsPerDay;
}

// A date-time from a day number and the milliseconds of that day. Days before
// day 0 keep the time of day as a positive fraction: -1.25 is 29.12.1899 06:00.
double FromDayAndMs(std::int64_t day, std::int64_t ms) {
    double frac = static_cast<double>(ms) / kMsPerDay;
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

}  // namespace

double EncodeDateTime(const TDateParts& p) {
    // Months outside 1..12 carry into the year; days and times carry as counts.
    std::int64_t year = p.Year;
    std::int64_t month0 = p.Month - 1;
    // Month 14 gives month0 13: one year is added and February is left. Month 0 gives -1: December
    // of the year before.
    year += month0 >= 0 ? month0 / 12 : (month0 - 11) / 12;
    month0 = ((month0 % 12) + 12) % 12;
    // Counting from the first of the month lets Day 0 or Day 32 run into the neighbouring month.
    std::int64_t day = DaysFromCivil(year, static_cast<unsigned>(month0 + 1), 1) + (p.Day - 1) - kEpochShift;
    std::int64_t ms = ((static_cast<std::int64_t>(p.Hour) * 60 + p.Minute) * 60 + p.Second) * 1000 + p.Millisecond;
    // Rounds down, so -1 ms carries -1 day and leaves 86399999 ms, the last millisecond of the day
    // before.
    std::int64_t carry = ms >= 0 ? ms / kMsPerDay : (ms - kMsPerDay + 1) / kMsPerDay;
    day += carry;
    ms -= carry * kMsPerDay;
    return FromDayAndMs(day, ms);
}

TDateParts DecodeDateTime(double dt) {
    TDateParts p{};
    // NaN and infinities have no day number and decode as day 0, midnight.
    if (!std::isfinite(dt)) dt = 0;
    double whole = std::trunc(dt);
    std::int64_t day = static_cast<std::int64_t>(whole);
    // The sign belongs to the day alone, so the fraction is taken as a positive time of day.
    std::int64_t ms = std::llround(std::fabs(dt - whole) * kMsPerDay);
    if (ms >= kMsPerDay) {
        // Rounded up to midnight: the next calendar day.
        ms = 0;
        day += 1;
    }
    int y, m, d;
    CivilFromDays(day + kEpochShift, y, m, d);
    p.Year = y;
    p.Month = m;
    p.Day = d;
    p.Hour = static_cast<int>(ms / 3600000);
    p.Minute = static_cast<int>(ms / 60000 % 60);
    p.Second = static_cast<int>(ms / 1000 % 60);
    p.Millisecond = static_cast<int>(ms % 1000);
    p.DayOfWeek = static_cast<int>((((day + 6) % 7) + 7) % 7) + 1;  // day 0 was a Saturday
    return p;
}

double DateTimeFromUnix(std::time_t t) {
    tm local{};
    ::localtime_r(&t, &local);
    TDateParts p{};
    p.Year = local.tm_year + 1900;
    p.Month = local.tm_mon + 1;
    p.Day = local.tm_mday;
    p.Hour = local.tm_hour;
    p.Minute = local.tm_min;
    // A leap second would otherwise carry into the next minute when encoded.
    p.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return EncodeDateTime(p);
}

std::time_t UnixFromDateTime(double dt) {
    TDateParts p = DecodeDateTime(dt);
    tm local{};
    local.tm_year = p.Year - 1900;
    local.tm_mon = p.Month - 1;
    local.tm_mday = p.Day;
    local.tm_hour = p.Hour;
    local.tm_min = p.Minute;
    local.tm_sec = p.Second;
    // Lets mktime work out whether summer time applies; the milliseconds are dropped.
    local.tm_isdst = -1;
    return ::mktime(&local);
}

double NowDateTime() {
    // Loaded once, so the pointer tested is the one called even if another thread changes it
    // meanwhile.
    if (auto clock = TestClock.load()) return clock();
    return RealNow();
}

void SetClockForTests(double (*now)()) { TestClock.store(now); }

}  // namespace plat
