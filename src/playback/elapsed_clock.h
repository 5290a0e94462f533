#pragma once

#include <string>

namespace korvale {

// A time of day as a fraction of a day (0 at midnight, 0.5 at noon): the
// kind of value `PlayStartTime` holds.
[[nodiscard]] double TimeOfDayFraction(int millisecondsSinceMidnight);

struct ClockReading {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    bool operator==(const ClockReading&) const = default;
};

// The listening time from the time of day `start` to the time of day `now`
// (both fractions of a day), in whole seconds. A `now` earlier than `start`
// means the listening went past midnight: 23:59:00 to 00:01:00 is two minutes.
[[nodiscard]] ClockReading ElapsedBetween(double start, double now);

// How long after `now` the clock started at `start` shows its next second
// (1 to 1000 ms); times as for ElapsedBetween.
[[nodiscard]] int MillisecondsToNextClockSecond(double start, double now);

// "HH:MM:SS", the way the clock shows it.
[[nodiscard]] std::string ClockText(const ClockReading& reading);

}  // namespace korvale
