#include "session.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

using namespace std::chrono_literals;

TEST(Session, StartsWithEverythingZeroOrEmpty) {
    Session s;
    EXPECT_EQ(s.SyncWorkerRun.load(), RunFlag::AskedToStop);
    EXPECT_EQ(s.HttpBusy.load(), 0);
    EXPECT_EQ(s.PlayRequestState.load(), PlayRequest::Idle);
    EXPECT_TRUE(s.CurrentUrl.Empty());
    EXPECT_FALSE(s.LogoWorker);
    EXPECT_EQ(&TheSession(), &TheSession());
}

TEST(Session, HttpClientGoesToOneThreadAtATime) {
    Session s;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                ASSERT_TRUE(AcquireHttp(s, [] { return false; }));
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                inside.fetch_sub(1);
                ReleaseHttp(s);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(s.HttpBusy.load(), 0);
}

TEST(Session, AWaitForTheHttpClientGivesUpWhenAsked) {
    Session s;
    s.HttpBusy = 1;
    std::atomic<bool> closing{false};
    std::thread closer([&] {
        closing = true;
        s.Changed.Notify();
    });
    EXPECT_FALSE(AcquireHttp(s, [&] { return closing.load(); }));
    closer.join();
}

TEST(Session, ARunFlagWriteWakesAWaitingWindow) {
    Session s;
    s.PlayWorkerRun = RunFlag::Run;
    std::thread worker([&] {
        s.Changed.WaitFor(30s, [&] { return s.PlayWorkerRun.load() == RunFlag::AskedToStop; });
        s.PlayWorkerRun = RunFlag::Stopped;
    });
    s.PlayWorkerRun = RunFlag::AskedToStop;
    EXPECT_TRUE(s.Changed.WaitFor(30s, [&] { return s.PlayWorkerRun.load() == RunFlag::Stopped; }));
    worker.join();
}

// A logo worker stand-in: ends once asked to stop.
class LogoStandIn final : public Worker {
  public:
    explicit LogoStandIn(Session& s) : s_(s) {}

  protected:
    void Execute() override {
        s_.Changed.WaitFor(60s, [&] { return s_.LogoWorkerRun.load() == RunFlag::AskedToStop; });
    }

  private:
    Session& s_;
};

// A synchronisation worker stand-in that, on its way out, still replaces the
// logo worker twice, as one answering restart requests at the close may.
class ReplacingSyncWorker final : public Worker {
  public:
    ReplacingSyncWorker(Session& s, std::vector<std::weak_ptr<Worker>>& made)
        : s_(s), made_(made) {}

  protected:
    void Execute() override {
        s_.Changed.WaitFor(60s, [&] { return s_.SyncWorkerRun.load() == RunFlag::AskedToStop; });
        for (int i = 0; i < 2; ++i) {
            auto logo = std::make_shared<LogoStandIn>(s_);
            made_.push_back(logo);
            EXPECT_TRUE(s_.LogoWorker.Start(logo));
        }
        s_.SyncWorkerRun = RunFlag::Stopped;
    }

  private:
    Session& s_;
    std::vector<std::weak_ptr<Worker>>& made_;  // written by this worker only
};

TEST(Session, JoiningTheWorkersEndsEveryWorkerThreadAlsoLogoWorkersStartedOnTheWayOut) {
    Session s;
    std::vector<std::weak_ptr<Worker>> logoWorkers;
    s.SyncWorkerRun = RunFlag::Run;
    s.LogoWorkerRun = RunFlag::Run;
    ASSERT_TRUE(s.SyncWorker.Start(std::make_shared<ReplacingSyncWorker>(s, logoWorkers)));

    s.ClosingFlag = 1;  // as the window closes
    s.LogoWorkerRun = RunFlag::AskedToStop;
    s.SyncWorkerRun = RunFlag::AskedToStop;
    JoinWorkers(s);

    EXPECT_FALSE(s.SyncWorker);
    EXPECT_FALSE(s.LogoWorker);
    ASSERT_EQ(logoWorkers.size(), 2u);
    for (const auto& logo : logoWorkers)
        EXPECT_TRUE(logo.expired()) << "a logo worker was left running";
}

}  // namespace
}  // namespace korvale
