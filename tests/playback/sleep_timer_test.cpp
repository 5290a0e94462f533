// The sleep timer on a clock of the test's own: what is left, the fade over
// the last half minute, and the end.

#include "sleep_timer.h"

#include <chrono>

#include <gtest/gtest.h>

namespace korvale {
namespace {

using namespace std::chrono_literals;
using Clock = SleepTimer::Clock;

// A fixed start far from the clock's epoch. Every call gets its time passed in, so no test reads
// the real clock.
const Clock::time_point kStart{1000h};

TEST(SleepTimer, NotRunningLeavesTheVolumeAndIsNeverDue) {
    SleepTimer timer;
    EXPECT_FALSE(timer.Running());
    EXPECT_FALSE(timer.Due(kStart + 100h));
    EXPECT_EQ(timer.VolumeAt(70, kStart), 70);
    EXPECT_EQ(timer.Remaining(kStart), 0s);
}

// Remaining rounds up to whole seconds: 500 ms in still shows 900 s. Fading starts at exactly 30 s
// left (31 s is not fading), and the volume falls in proportion: 15 s left gives 80*15/30 = 40,
// and 3 s gives 8. With 100 ms left the volume is still 1. From 15 min on, the volume is 0 and Due
// holds.
TEST(SleepTimer, CountsDownFadesOverTheLastHalfMinuteAndEnds) {
    SleepTimer timer;
    timer.Start(15min, kStart);
    const struct {
        Clock::duration after;
        std::chrono::seconds remaining;
        int volume;  // of 80
        bool fading;
        bool due;
    } cases[] = {
        {0s, 900s, 80, false, false},        {500ms, 900s, 80, false, false},  // rounded up
        {14min, 60s, 80, false, false},      {14min + 29s, 31s, 80, false, false},
        {14min + 30s, 30s, 80, true, false}, {14min + 45s, 15s, 40, true, false},
        {14min + 57s, 3s, 8, true, false},   {14min + 59s + 900ms, 1s, 1, true, false},
        {15min, 0s, 0, true, true},          {16min, 0s, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(c.after).count());
        EXPECT_EQ(timer.Remaining(kStart + c.after), c.remaining);
        EXPECT_EQ(timer.VolumeAt(80, kStart + c.after), c.volume);
        EXPECT_EQ(timer.Fading(kStart + c.after), c.fading);
        EXPECT_EQ(timer.Due(kStart + c.after), c.due);
    }
}

// Starting again replaces the earlier run instead of adding to it, and Cancel makes even a
// long-past end not due.
TEST(SleepTimer, ANewChoiceStartsAgainAndCancelStops) {
    SleepTimer timer;
    timer.Start(15min, kStart);
    timer.Start(90min, kStart + 10min);
    EXPECT_EQ(timer.Remaining(kStart + 10min), 90min);
    timer.Cancel();
    EXPECT_FALSE(timer.Running());
    EXPECT_FALSE(timer.Due(kStart + 200min));
}

// Shows mm:ss below an hour and h:mm:ss from an hour on; a negative time shows 00:00.
TEST(SleepTimer, RemainingTextShowsMinutesAndSecondsAndHoursFromAnHour) {
    EXPECT_EQ(RemainingText(0s), "00:00");
    EXPECT_EQ(RemainingText(59s), "00:59");
    EXPECT_EQ(RemainingText(29min + 59s), "29:59");
    EXPECT_EQ(RemainingText(90min), "1:30:00");
    EXPECT_EQ(RemainingText(-5s), "00:00");
}

}  // namespace
}  // namespace korvale
