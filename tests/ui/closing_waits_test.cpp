#include "closing_waits.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "session.h"
#include "worker.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

// A worker that answers a stop at once, as running loops do, or one that never
// answers, as one stuck in a call does, until the test lets it go.
class TestWorker final : public Worker {
  public:
    TestWorker(Session& s, RunState& run, bool answers, const std::atomic<bool>& released)
        : s_(s), run_(run), answers_(answers), released_(released) {}

  protected:
    void Execute() override {
        s_.Changed.WaitFor(60s, [&] {
            return released_.load() || (answers_ && run_.load() == RunFlag::AskedToStop);
        });
        if (answers_)
            run_ = RunFlag::Stopped;
    }

  private:
    Session& s_;
    RunState& run_;
    const bool answers_;
    const std::atomic<bool>& released_;
};

class ClosingWaits : public ::testing::Test {
  protected:
    void TearDown() override {
        released = true;
        s.Changed.Notify();
        JoinWorkers(s);
    }

    void Run(WorkerHandle& handle, RunState& run, bool answers) {
        run = RunFlag::Run;
        ASSERT_TRUE(handle.Start(std::make_shared<TestWorker>(s, run, answers, released)));
    }

    // What the window does at its close before it waits.
    void AskToStop() {
        s.ClosingFlag = 1;
        for (RunState* run : {&s.LogoWorkerRun, &s.SyncWorkerRun, &s.PlayWorkerRun})
            *run = RunFlag::AskedToStop;
    }

    Session s;
    std::atomic<bool> released{false};
};

TEST_F(ClosingWaits, WorkersThatNeverAnswerUseTheLongestScheduleAndNoMore) {
    Run(s.PlayWorker, s.PlayWorkerRun, false);
    Run(s.LogoWorker, s.LogoWorkerRun, false);
    Run(s.SyncWorker, s.SyncWorkerRun, false);
    s.ManualCheckState = ManualCheckPhase::Running;
    ASSERT_TRUE(
        s.ManualChecker.Start(std::make_shared<TestWorker>(s, s.PlayWorkerRun, false, released)));
    s.LogoStationId = std::string("100001");
    AskToStop();
    int copies = 0;
    // Monitor 11 ticks (then the counter restarts), logo 11, then one tick
    // each for the synchronisation worker and the manual check.
    EXPECT_EQ(RunClosingWaits(s, {[&] { ++copies; }}), 11 + 11 + 1 + 1);
    EXPECT_EQ(copies, 1);
}

TEST_F(ClosingWaits, StoppedWorkersCostOneShortTickAndNoDefaultLogoWithoutAStation) {
    s.PlayWorkerRun = RunFlag::Stopped;
    s.LogoWorkerRun = RunFlag::Stopped;
    s.SyncWorkerRun = RunFlag::Stopped;
    int copies = 0;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(RunClosingWaits(s, {[&] { ++copies; }}), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    EXPECT_EQ(copies, 0);
}

// No worker was started (none was made, or its thread could not start), or the
// one started has ended without answering: nobody is left to wait for, whatever
// the flags say.
TEST_F(ClosingWaits, WorkersWhoseThreadsDoNotRunAreNotWaitedFor) {
    Run(s.SyncWorker, s.SyncWorkerRun, false);
    released = true;
    s.Changed.Notify();
    ASSERT_TRUE(s.SyncWorker.Get()->WaitFinished(20s));
    s.ManualCheckState = ManualCheckPhase::Running;
    s.LogoStationId = std::string("100001");
    AskToStop();
    int copies = 0;
    // Only the monitor's first tick, which ends at once.
    EXPECT_EQ(RunClosingWaits(s, {[&] { ++copies; }}), 1);
    EXPECT_EQ(copies, 1);
}

TEST_F(ClosingWaits, RunningWorkersAreWaitedForUntilTheyStop) {
    Run(s.PlayWorker, s.PlayWorkerRun, true);
    Run(s.LogoWorker, s.LogoWorkerRun, true);
    Run(s.SyncWorker, s.SyncWorkerRun, true);
    AskToStop();
    const int ticks = RunClosingWaits(s, {});
    EXPECT_LT(ticks, 11);
    EXPECT_EQ(s.PlayWorkerRun.load(), RunFlag::Stopped);
    EXPECT_EQ(s.LogoWorkerRun.load(), RunFlag::Stopped);
    EXPECT_EQ(s.SyncWorkerRun.load(), RunFlag::Stopped);
}

TEST_F(ClosingWaits, AStuckMonitorLeavesTheOthersTheirFullShare) {
    Run(s.PlayWorker, s.PlayWorkerRun, false);
    Run(s.SyncWorker, s.SyncWorkerRun, false);
    AskToStop();
    s.LogoWorkerRun = RunFlag::Stopped;
    // The monitor's 11 ticks reset the counter; the sync wait then gets 11.
    EXPECT_EQ(RunClosingWaits(s, {}), 11 + 11);
}

}  // namespace
}  // namespace korvale
