/*
 * Checks the shared Session: its fresh state; that AcquireHttp and ReleaseHttp let only one thread
 * at a time hold the HTTP client; that a waiting AcquireHttp gives up once its stop predicate
 * turns true after Changed.Notify; and that writing a run flag wakes a Changed.WaitFor.
 */
#include "session.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

using namespace std::chrono_literals;

TEST(Session, StartsWithEverythingZeroOrEmpty) {
    Session s;
    EXPECT_EQ(s.SyncWorkerRun.load(), 0);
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
                // A nonzero value from fetch_add means another thread is between its acquire and
                // release at the same moment.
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
        // The flag is set before Notify so the woken waiter sees it. HttpBusy stays 1, so only the
        // predicate can end the wait.
        closing = true;
        s.Changed.Notify();
    });
    EXPECT_FALSE(AcquireHttp(s, [&] { return closing.load(); }));
    closer.join();
}

TEST(Session, ARunFlagWriteWakesAWaitingWindow) {
    Session s;
    s.PlayWorkerRun = 1;
    std::thread worker([&] {
        s.Changed.WaitFor(30s, [&] { return s.PlayWorkerRun.load() == 0; });
        s.PlayWorkerRun = 2;
    });
    // No Notify follows, so the worker wakes only if storing to the run flag signals Changed
    // itself.
    s.PlayWorkerRun = 0;
    EXPECT_TRUE(s.Changed.WaitFor(30s, [&] { return s.PlayWorkerRun.load() == 2; }));
    worker.join();
}

}  // namespace
}  // namespace korvale
