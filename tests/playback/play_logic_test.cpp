// The play control's pure decisions: the play list ring and the pair walk,
// the status line, the elapsed clock and the reconnect waits.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "elapsed_clock.h"
#include "media_player.h"
#include "play_list.h"
#include "play_list_walk.h"
#include "reconnect_policy.h"
#include "status_text.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

// Lets the tests pass brace lists of string_view and compare the result with vectors of string.
std::vector<std::string> Ring(std::vector<std::string_view> ids, std::size_t started) {
    return BuildPlayListRing(ids, started);
}

// The ring starts at the chosen row, goes once round and ends on that row again, so N ids give N+1
// lines. In the last case the "0" rows are left out; start index 1 still begins at A.
TEST(PlayListRing, StartsAtTheChosenRowWrapsAndRepeatsIt) {
    const std::vector<std::string_view> list = {"A", "B", "C", "D"};
    EXPECT_EQ(Ring(list, 1), (std::vector<std::string>{"B", "C", "D", "A", "B"}));
    EXPECT_EQ(Ring(list, 2), (std::vector<std::string>{"C", "D", "A", "B", "C"}));
    EXPECT_EQ(Ring(list, 3), (std::vector<std::string>{"D", "A", "B", "C", "D"}));
    EXPECT_EQ(Ring({"A"}, 0), (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(Ring({"0", "A", "0", "B"}, 1), (std::vector<std::string>{"A", "B", "A"}));
}

// expected is nullopt where the walk has no neighbour to give.
struct WalkCase {
    const char* what;
    std::vector<std::string> lines;
    std::string current;
    PlayListStep step;
    std::optional<std::string> expected;
};

// Rings are in written form, with the first id repeated at the end. Next from B reaches C, and
// previous from the first C wraps to B, the last but one line. Ids compare as whole strings, so
// "1" is not found inside "10" or "100".
TEST(PlayListWalk, FindsTheNeighboursAndWrapsBothWays) {
    const std::vector<std::string> ring = {"C", "D", "A", "B", "C"};
    const auto previous = PlayListStep::Previous;
    const auto next = PlayListStep::Next;
    const WalkCase cases[] = {
        {"next from the first", ring, "C", next, "D"},
        {"next inside", ring, "D", next, "A"},
        {"next from the last but one wraps to the first", ring, "B", next, "C"},
        {"previous from the first wraps to the last but one", ring, "C", previous, "B"},
        {"previous inside", ring, "A", previous, "D"},
        {"previous from the second", ring, "D", previous, "C"},
        {"one station, next", {"A", "A"}, "A", next, "A"},
        {"one station, previous", {"A", "A"}, "A", previous, "A"},
        {"unknown id, next", ring, "X", next, std::nullopt},
        {"unknown id, previous", ring, "X", previous, std::nullopt},
        {"empty id, previous", ring, "", previous, std::nullopt},
        {"empty id, next", ring, "", next, std::nullopt},
        {"empty file, next", {}, "A", next, std::nullopt},
        {"empty file, previous", {}, "A", previous, std::nullopt},
        {"a lone line has no neighbour", {"A"}, "A", next, std::nullopt},
        {"an empty line ends the walk", {"A", "", "B", "A"}, "B", next, std::nullopt},
        {"ids compare as whole texts", {"10", "100", "1", "10"}, "1", previous, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WalkPlayList(c.lines, c.current, c.step), c.expected) << c.what;
}

// The ring built from index 2 reads 103, 104, 105, 101, 102, 103. Five Next steps from 103 return
// to 103, and five Previous steps retrace them; a "?" would mark a step that found nothing.
TEST(PlayListWalk, StepsThroughEveryStationOfAWrittenRingAndBack) {
    const std::vector<std::string_view> list = {"101", "102", "103", "104", "105"};
    const auto ring = BuildPlayListRing(list, 2);
    std::string id = "103";
    std::vector<std::string> forward;
    for (std::size_t i = 0; i < list.size(); ++i) {
        id = WalkPlayList(ring, id, PlayListStep::Next).value_or("?");
        forward.push_back(id);
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"104", "105", "101", "102", "103"}));
    std::vector<std::string> backward;
    for (std::size_t i = 0; i < list.size(); ++i) {
        id = WalkPlayList(ring, id, PlayListStep::Previous).value_or("?");
        backward.push_back(id);
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"102", "101", "105", "104", "103"}));
}

// Marked stations are passed over. When every other station is marked, the walk falls back to the
// plain neighbour.
TEST(PlayListWalk, SkippingWalksPastMarkedStationsAndFallsBackToTheNeighbour) {
    const std::vector<std::string> ring = {"C", "D", "A", "B", "C"};
    const auto previous = PlayListStep::Previous;
    const auto next = PlayListStep::Next;
    struct Case {
        const char* what;
        std::string current;
        PlayListStep step;
        std::string skipped;  // one letter per skipped station
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"nothing skipped is the plain walk", "D", next, "", "A"},
        {"next past one", "D", next, "A", "B"},
        {"next past two, wrapping", "A", next, "BC", "D"},
        {"previous past one, wrapping", "D", previous, "C", "B"},
        {"previous past two", "B", previous, "AD", "C"},
        {"the current station's own mark does not matter", "D", next, "D", "A"},
        {"all others skipped: the neighbour", "D", next, "ABC", "A"},
        {"all skipped: the neighbour", "D", previous, "ABCD", "C"},
        {"unknown id stays without answer", "X", next, "A", std::nullopt},
    };
    for (const auto& c : cases) {
        // Finds the id as a substring of the letters, which is exact here only because every id is
        // one letter.
        const auto skip = [&c](std::string_view id) {
            return c.skipped.find(id) != std::string::npos;
        };
        EXPECT_EQ(WalkPlayListSkipping(ring, c.current, c.step, skip), c.expected) << c.what;
    }
    const std::vector<std::string> one = {"A", "A"};
    // With a single station, the walk gives A back even when everything is skipped.
    EXPECT_EQ(WalkPlayListSkipping(one, "A", next, [](std::string_view) { return true; }), "A");
}

// A nullopt text leaves the line as it is, and only Ready without reconnecting resets the clock.
// While reconnecting, Ready, MediaEnded and Transitioning all show the connecting text, while
// Buffering and Playing keep their own.
TEST(StatusLine, ShowsTheFourStatesAndLeavesOthersAlone) {
    struct Case {
        int state;
        bool reconnecting;
        std::optional<std::string> text;
        bool resetClock;
    };
    const Case cases[] = {
        {wmppsPlaying, false, "正在播放···", false},
        {wmppsBuffering, false, "正在缓冲···", false},
        {wmppsTransitioning, false, "正在连接···", false},
        {wmppsReady, false, "准备就绪···", true},
        {wmppsStopped, false, std::nullopt, false},
        {wmppsMediaEnded, false, std::nullopt, false},
        {wmppsPaused, false, std::nullopt, false},
        {0, false, std::nullopt, false},
        {wmppsReady, true, "正在连接···", false},
        {wmppsMediaEnded, true, "正在连接···", false},
        {wmppsTransitioning, true, "正在连接···", false},
        {wmppsBuffering, true, "正在缓冲···", false},
        {wmppsPlaying, true, "正在播放···", false},
    };
    for (const auto& c : cases) {
        const StatusStep step = StatusForState(c.state, c.reconnecting);
        EXPECT_EQ(step.text, c.text) << c.state << " " << c.reconnecting;
        EXPECT_EQ(step.resetClock, c.resetClock) << c.state << " " << c.reconnecting;
    }
    // Three middle dots, U+00B7.
    EXPECT_EQ(kStatusPlaying.substr(kStatusPlaying.size() - 6), "\xC2\xB7\xC2\xB7\xC2\xB7");
    // The stopped text keeps its trailing space.
    EXPECT_EQ(kStatusStopped, "已停止 ");
}

// The request shows as its number, then four spaces, then the player state.
TEST(StatusLine, TraceNamesTheRequestAndThePlayerState) {
    EXPECT_EQ(TraceText(PlayRequest::Play, 9), "play:1    wmp:9");
    EXPECT_EQ(TraceText(PlayRequest::Idle, 10), "play:0    wmp:10");
}

// Turns a time of day into milliseconds since midnight (10:01:05 is 36065000 ms), then into a
// fraction of a day.
double At(int h, int m, int s, int ms = 0) {
    return TimeOfDayFraction(((h * 60 + m) * 60 + s) * 1000 + ms);
}

// Fractions of a second are dropped: 999 ms reads 00:00:00, and 08:30:15 to 11:45:59.5 is
// 3:15:44.5, shown as 03:15:44. A now earlier than start counts as the next day.
TEST(ElapsedClock, CountsWholeSecondsBetweenTwoTimesOfDay) {
    struct Case {
        double start;
        double now;
        ClockReading expected;
        const char* text;
    };
    const Case cases[] = {
        {At(10, 0, 0), At(10, 0, 0), {0, 0, 0}, "00:00:00"},
        {At(10, 0, 0), At(10, 0, 0, 999), {0, 0, 0}, "00:00:00"},
        {At(10, 0, 0), At(10, 1, 5), {0, 1, 5}, "00:01:05"},
        {At(8, 30, 15), At(11, 45, 59, 500), {3, 15, 44}, "03:15:44"},
        {At(0, 0, 0), At(23, 59, 59), {23, 59, 59}, "23:59:59"},
        // Past midnight the listening goes on: two minutes, not a day less two.
        {At(23, 59, 0), At(0, 1, 0), {0, 2, 0}, "00:02:00"},
        {At(22, 0, 0), At(1, 30, 30), {3, 30, 30}, "03:30:30"},
    };
    for (const auto& c : cases) {
        const ClockReading reading = ElapsedBetween(c.start, c.now);
        EXPECT_EQ(reading, c.expected) << c.text;
        EXPECT_EQ(ClockText(reading), c.text);
    }
}

TEST(ElapsedClock, TellsWhenItsNextSecondIsDue) {
    struct Case {
        double start;
        double now;
        int expected;
    };
    const Case cases[] = {
        {At(10, 0, 0), At(10, 0, 0), 1000},
        {At(10, 0, 0), At(10, 0, 0, 1), 999},
        {At(10, 0, 0), At(10, 0, 0, 999), 1},
        {At(10, 0, 0, 250), At(10, 0, 7, 100), 150},
        // Past midnight, as the clock counts it.
        {At(23, 59, 59, 900), At(0, 0, 0, 300), 600},
    };
    for (const auto& c : cases) {
        const int due = MillisecondsToNextClockSecond(c.start, c.now);
        EXPECT_EQ(due, c.expected);
        // After that long the clock shows the next second, not before.
        const double later = c.now + TimeOfDayFraction(due);
        const double sooner = c.now + TimeOfDayFraction(due - 1);
        EXPECT_NE(ElapsedBetween(c.start, later), ElapsedBetween(c.start, sooner));
    }
}

// Each wait doubles the one before from 1000 ms, held at 30000: 16 s doubled would be 32 s, so it
// stays at 30 s. Reset brings the next wait back to 1 s.
TEST(ReconnectWaits, DoubleFromOneSecondUpToThirty) {
    ReconnectPolicy policy;
    std::vector<long> waits;
    for (int i = 0; i < 8; ++i)
        waits.push_back(static_cast<long>(policy.NextDelay().count()));
    EXPECT_EQ(waits, (std::vector<long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    // Many attempts later it stays at the longest wait.
    for (int i = 0; i < 100; ++i)
        (void)policy.NextDelay();
    EXPECT_EQ(policy.NextDelay(), 30s);
    policy.Reset();
    EXPECT_EQ(policy.NextDelay(), 1s);
}

// Two waits are used first, so without recovery the third is 4 s. Playing 0–6 s, a break, then
// 7–16 s gives at most 9 s unbroken, which does not restart the waits; nor do 20–29 s, with
// Attempts still 3. By 30 s the playing has run ten unbroken seconds, and the next wait is 1 s
// again.
TEST(ReconnectWaits, StartAgainOnlyAfterUnbrokenPlaying) {
    using Clock = ReconnectPolicy::Clock;
    const Clock::time_point t0{};
    ReconnectPolicy policy;
    (void)policy.NextDelay();
    (void)policy.NextDelay();

    // Brief bursts of sound with breaks between do not count as recovered.
    policy.Playing(t0);
    policy.Playing(t0 + 6s);
    policy.NotPlaying();
    policy.Playing(t0 + 7s);
    policy.Playing(t0 + 16s);
    EXPECT_EQ(policy.NextDelay(), 4s);

    policy.NotPlaying();
    policy.Playing(t0 + 20s);
    policy.Playing(t0 + 29s);
    EXPECT_EQ(policy.Attempts(), 3);
    policy.Playing(t0 + 30s);
    EXPECT_EQ(policy.NextDelay(), 1s);
}

}  // namespace
}  // namespace korvale
