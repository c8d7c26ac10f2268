// Date-times as day numbers since 30 December 1899; the fraction is the time of day.
#pragma once
#include <ctime>

namespace plat {
struct TDateParts {
    int Year, Month, Day, Hour, Minute, Second, Millisecond;
    int DayOfWeek;  // 1 = Sunday .. 7 = Saturday
};
double NowDateTime();                      // local time
double DateTimeFromUnix(std::time_t t);    // local time
std::time_t UnixFromDateTime(double dt);   // local time
double EncodeDateTime(const TDateParts& p);
TDateParts DecodeDateTime(double dt);
// Replaces the clock for tests; nullptr restores the real one.
void SetClockForTests(double (*now)());
}  // namespace plat
