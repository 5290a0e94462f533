#include "closing_waits.h"

#include <thread>

#include <gtest/gtest.h>

#include "session.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

// Workers that answer a stop at once, as running loops do.
void AnswerStops(Session& s, std::atomic<bool>& quit) {
    while (!quit) {
        s.Changed.WaitFor(20ms, [&] { return quit.load(); });
        for (State* run : {&s.PlayWorkerRun, &s.LogoWorkerRun, &s.SyncWorkerRun})
            if (run->load() == 0)
                *run = 2;
    }
}

TEST(ClosingWaits, AbsentWorkersUseTheLongestScheduleAndNoMore) {
    Session s;  // run flags are 0: nobody will ever answer
    s.ManualCheckState = 1;
    s.LogoStationId = std::string("100001");
    int copies = 0;
    // Monitor 11 ticks (then the counter restarts), logo 11, then one tick
    // each for the synchronisation worker and the manual check.
    EXPECT_EQ(RunClosingWaits(s, {[&] { ++copies; }}), 11 + 11 + 1 + 1);
    EXPECT_EQ(copies, 1);
}

TEST(ClosingWaits, StoppedWorkersCostOneShortTickAndNoDefaultLogoWithoutAStation) {
    Session s;
    s.PlayWorkerRun = 2;
    s.LogoWorkerRun = 2;
    s.SyncWorkerRun = 2;
    int copies = 0;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(RunClosingWaits(s, {[&] { ++copies; }}), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    EXPECT_EQ(copies, 0);
}

TEST(ClosingWaits, RunningWorkersAreWaitedForUntilTheyStop) {
    Session s;
    std::atomic<bool> quit{false};
    std::thread workers([&] { AnswerStops(s, quit); });
    s.PlayWorkerRun = 0;
    s.LogoWorkerRun = 0;
    s.SyncWorkerRun = 0;
    const int ticks = RunClosingWaits(s, {});
    quit = true;
    s.Changed.Notify();
    workers.join();
    EXPECT_LT(ticks, 11);
    EXPECT_EQ(s.PlayWorkerRun.load(), 2);
    EXPECT_EQ(s.LogoWorkerRun.load(), 2);
    EXPECT_EQ(s.SyncWorkerRun.load(), 2);
}

TEST(ClosingWaits, AStuckMonitorLeavesTheOthersTheirFullShare) {
    Session s;
    s.LogoWorkerRun = 2;
    s.SyncWorkerRun = 0;  // never answers
    // The monitor's 11 ticks reset the counter; the sync wait then gets 11.
    EXPECT_EQ(RunClosingWaits(s, {}), 11 + 11);
}

}  // namespace
}  // namespace korvale
