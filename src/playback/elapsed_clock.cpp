/*
 * Converts fractions of a day into millisecond spans that wrap at midnight, then into an hours,
 * minutes and seconds reading, the wait to its next tick, and its text.
 */
#include "elapsed_clock.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace korvale {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 24LL * 60 * 60 * 1000;

std::int64_t Milliseconds(double fraction) {
    // Rounds to the nearest millisecond, so 0.5 gives 43200000.
    return std::llround(fraction * static_cast<double>(kMillisecondsPerDay));
}

std::int64_t SpanMilliseconds(double start, double now) {
    std::int64_t span = Milliseconds(now) - Milliseconds(start);
    // 23:59:00 to 00:01:00 gives 60000 minus 86340000, that is -86280000, which plus one day is
    // 120000 ms.
    span %= kMillisecondsPerDay;
    if (span < 0)
        span += kMillisecondsPerDay;
    return span;
}

}  // namespace

double TimeOfDayFraction(int millisecondsSinceMidnight) {
    return static_cast<double>(millisecondsSinceMidnight) /
           static_cast<double>(kMillisecondsPerDay);
}

ClockReading ElapsedBetween(double start, double now) {
    const std::int64_t seconds = SpanMilliseconds(start, now) / 1000;
    ClockReading reading;
    reading.hours = static_cast<int>(seconds / 3600);
    reading.minutes = static_cast<int>(seconds / 60 % 60);
    reading.seconds = static_cast<int>(seconds % 60);
    return reading;
}

int MillisecondsToNextClockSecond(double start, double now) {
    // A span of 1500 ms gives 500; an exact 2000 gives 1000, never 0.
    return static_cast<int>(1000 - SpanMilliseconds(start, now) % 1000);
}

std::string ClockText(const ClockReading& reading) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", reading.hours, reading.minutes,
                  reading.seconds);
    return text;
}

}  // namespace korvale
