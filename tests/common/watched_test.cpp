/*
 * Checks that Watched values and SharedText behave when several threads use them. A Watched is
 * built on a ChangeSignal and is read with load, written by assignment, or written with
 * compare_exchange. The tests expect a write to wake a thread waiting in that signal's WaitFor
 * whose predicate reads the value. SharedText is expected to hand back whole strings from Get
 * while another thread calls Set.
 */
#include "watched.h"

#include <thread>

#include <gtest/gtest.h>

#include "shared_text.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

TEST(Watched, AWaiterWakesWhenAnotherThreadWrites) {
    ChangeSignal signal;
    Watched<int> run(signal, 1);
    std::thread writer([&] { run = 2; });
    // WaitFor returns true once the predicate holds after the writer's assignment; 30 s is only a
    // ceiling that a passing run never reaches.
    EXPECT_TRUE(signal.WaitFor(30s, [&] { return run.load() == 2; }));
    writer.join();
}

TEST(Watched, AWaitWithoutAWriteEndsAtItsTimeout) {
    ChangeSignal signal;
    Watched<int> run(signal, 1);
    // No thread writes, so the predicate stays false and WaitFor has to give up and return false
    // after 20 ms.
    EXPECT_FALSE(signal.WaitFor(20ms, [&] { return run.load() == 2; }));
}

TEST(Watched, CompareExchangeHandsOverToOneThreadAtATime) {
    ChangeSignal signal;
    Watched<std::uint8_t> busy(signal, 0);
    int inside = 0;
    int maxInside = 0;
    auto use = [&] {
        for (int i = 0; i < 2000; ++i) {
            std::uint8_t idle = 0;
            // idle is reset to 0 before every retry, so each attempt asks again for the change
            // from 0 to 1, whatever the failed call left in idle.
            while (!busy.compare_exchange(idle, 1))
                idle = 0;
            // inside and maxInside are plain ints touched only while holding busy; if both threads
            // ever got in together, maxInside would reach 2.
            maxInside = std::max(maxInside, ++inside);
            --inside;
            busy = 0;
        }
    };
    std::thread a(use), b(use);
    a.join();
    b.join();
    EXPECT_EQ(maxInside, 1);
}

TEST(SharedText, ReadsAreWholeValuesWhileAnotherThreadWrites) {
    SharedText text;
    const std::string shortValue = "a";
    const std::string longValue(200, 'b');
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 5000; ++i)
            text.Set(i % 2 ? shortValue : longValue);
        stop = true;
    });
    while (!stop) {
        auto value = text.Get();
        // Every read must be empty (before the first Set) or exactly the 1-character or the
        // 200-character value, never a mixture of the two.
        ASSERT_TRUE(value.empty() || value == shortValue || value == longValue);
    }
    writer.join();
}

}  // namespace
}  // namespace korvale
