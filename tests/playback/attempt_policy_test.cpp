// Which address a station tries next, when a round has failed, how long the
// retries wait and what the status line says meanwhile.
#include "attempt_policy.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "status_text.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using Clock = AttemptPolicy::Clock;
using Failure = AttemptPolicy::Failure;
using Phase = AttemptPolicy::Phase;
using Urls = std::vector<std::string>;

// The first address that worked, if it is still listed, then the list address, then the
// alternatives in order, with repeats and empty entries dropped.
TEST(AttemptOrder, PutsTheWorkingAddressFirstThenTheListThenTheAlternatives) {
    struct Case {
        const char* what;
        std::optional<std::string> worked;
        std::string listUrl;
        Urls alternatives;
        Urls expected;
    };
    // The last case shows that a worked address with nothing listed yields no addresses, since it
    // is kept only while listed.
    const Case cases[] = {
        {"list address only", std::nullopt, "http://a/", {}, {"http://a/"}},
        {"alternatives follow in order",
         std::nullopt,
         "http://a/",
         {"http://b/", "http://c/"},
         {"http://a/", "http://b/", "http://c/"}},
        {"an alternative that worked goes first",
         "http://c/",
         "http://a/",
         {"http://b/", "http://c/"},
         {"http://c/", "http://a/", "http://b/"}},
        {"the list address that worked stays first",
         "http://a/",
         "http://a/",
         {"http://b/"},
         {"http://a/", "http://b/"}},
        {"a worked address no longer listed is dropped",
         "http://old/",
         "http://a/",
         {"http://b/"},
         {"http://a/", "http://b/"}},
        {"repeats and empty entries are left out",
         std::nullopt,
         "http://a/",
         {"", "http://a/", "http://b/", "http://b/"},
         {"http://a/", "http://b/"}},
        {"no list address: the alternatives alone", std::nullopt, "", {"http://b/"}, {"http://b/"}},
        {"nothing at all", "http://a/", "", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AttemptOrder(c.worked, c.listUrl, c.alternatives), c.expected) << c.what;
}

// Drives a policy through a script of events and checks each answer.
TEST(AttemptPolicy, TriesEachAddressInTurnThenWaitsLongerAndLongerBeforeTheNextRound) {
    // Default settings: an 8-second limit per attempt and retry waits that start at one second.
    AttemptPolicy policy;
    const Clock::time_point t0{};
    auto now = t0;

    auto step = policy.Start({"http://a/", "http://b/"}, now);
    EXPECT_EQ(step.open, "http://a/");
    EXPECT_EQ(policy.Deadline(), now + 8s);

    // Waits one, two, four ... seconds, never more than thirty.
    const int expectedWaits[] = {1, 2, 4, 8, 16, 30, 30};
    // Each pass is one round: the failing first address moves on at once, and the second uses up
    // its 8 seconds. The wait then doubles from 1 s and is capped at 30 s.
    for (const int wait : expectedWaits) {
        ASSERT_EQ(policy.CurrentPhase(), Phase::Trying);
        // The first address fails at once, the second times out.
        step = policy.AttemptFailed(Failure::Other, now);
        EXPECT_EQ(step.open, "http://b/");
        EXPECT_FALSE(step.roundFailed);
        EXPECT_EQ(policy.Deadline(), now + 8s);
        // One millisecond early, nothing opens; the deadline counts only once it is reached.
        EXPECT_FALSE(policy.DeadlineReached(Failure::Other, now + 7999ms).open);
        now += 8s;
        step = policy.DeadlineReached(Failure::Other, now);
        EXPECT_TRUE(step.roundFailed);
        EXPECT_FALSE(step.open);
        EXPECT_EQ(policy.CurrentPhase(), Phase::WaitingToRetry);
        EXPECT_EQ(policy.Deadline(), now + std::chrono::seconds(wait));
        // At the start of the wait, the countdown equals the whole wait in seconds.
        EXPECT_EQ(policy.SecondsToRetry(now), wait);
        EXPECT_FALSE(policy.Offline());
        // Before the wait is over nothing happens; then the round starts again.
        EXPECT_FALSE(
            policy.DeadlineReached(Failure::Other, now + std::chrono::seconds(wait) - 1ms).open);
        now += std::chrono::seconds(wait);
        step = policy.DeadlineReached(Failure::Other, now);
        EXPECT_EQ(step.open, "http://a/") << "after a wait of " << wait;
    }
}

TEST(AttemptPolicy, AudioEndsTheRoundAndTheNextFailureStartsAgainFromTheShortestWait) {
    AttemptPolicy policy;
    auto now = Clock::time_point{};
    (void)policy.Start({"http://a/"}, now);
    // Three failed rounds grow the wait to 1, 2 and then 4 seconds, and 60 s covers each of them.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(policy.AttemptFailed(Failure::Other, now).roundFailed);
        now += 60s;
        ASSERT_EQ(policy.DeadlineReached(Failure::Other, now).open, "http://a/");
    }
    // Audio ends the round: the policy keeps the address that played and holds no deadline.
    policy.AudioStarted();
    EXPECT_EQ(policy.CurrentPhase(), Phase::Playing);
    EXPECT_EQ(policy.Current(), "http://a/");
    EXPECT_FALSE(policy.Deadline());
    // A deadline or a failure reported while playing belongs to no attempt.
    EXPECT_FALSE(policy.DeadlineReached(Failure::Other, now + 1h).open);
    EXPECT_FALSE(policy.AttemptFailed(Failure::Other, now).roundFailed);

    // The stream is lost later: a new start waits the shortest time again.
    (void)policy.Start({"http://a/"}, now);
    ASSERT_TRUE(policy.AttemptFailed(Failure::Other, now).roundFailed);
    // One second again rather than eight: starting audio reset the escalation of waits.
    EXPECT_EQ(policy.Deadline(), now + 1s);
}

TEST(AttemptPolicy, CallsTheNetworkDownOnlyWhenEveryAttemptOfTheRoundFoundNoHost) {
    struct Case {
        const char* what;
        std::vector<Failure> failures;  // one per address, in order
        bool offline;
    };
    const Case cases[] = {
        {"every host unreachable", {Failure::Unreachable, Failure::Unreachable}, true},
        {"one server answered", {Failure::Unreachable, Failure::Other}, false},
        {"the first answered", {Failure::Other, Failure::Unreachable}, false},
        {"a single unreachable address", {Failure::Unreachable}, true},
    };
    // With one address per failure, the round fails at the last one, and only a round in which
    // every attempt was Unreachable sets Offline.
    for (const auto& c : cases) {
        AttemptPolicy policy;
        const auto now = Clock::time_point{};
        Urls urls;
        for (std::size_t i = 0; i < c.failures.size(); ++i)
            urls.push_back("http://h" + std::to_string(i) + "/");
        (void)policy.Start(urls, now);
        AttemptPolicy::Step step;
        for (const auto why : c.failures)
            step = policy.AttemptFailed(why, now);
        EXPECT_TRUE(step.roundFailed) << c.what;
        EXPECT_EQ(policy.Offline(), c.offline) << c.what;
    }
}

TEST(AttemptPolicy, RoundsAreJudgedAloneAndAudioClearsTheOfflineVerdict) {
    AttemptPolicy policy;
    // Trace: round 1 is unreachable, so Offline. After a 1 s wait, round 2 stays offline until the
    // server answers, which clears it. After 2 s, round 3 is unreachable again. After 4 s a new
    // round opens and audio clears the verdict. The waits of 1, 2 and 4 show that the rounds keep
    // escalating.
    auto now = Clock::time_point{};
    (void)policy.Start({"http://a/"}, now);
    (void)policy.AttemptFailed(Failure::Unreachable, now);
    EXPECT_TRUE(policy.Offline());
    now += 1s;
    ASSERT_TRUE(policy.DeadlineReached(Failure::Unreachable, now).open);
    // Still offline while the next round runs; the server answers this time.
    EXPECT_TRUE(policy.Offline());
    (void)policy.AttemptFailed(Failure::Other, now);
    EXPECT_FALSE(policy.Offline());
    now += 2s;
    ASSERT_TRUE(policy.DeadlineReached(Failure::Other, now).open);
    (void)policy.AttemptFailed(Failure::Unreachable, now);
    EXPECT_TRUE(policy.Offline());
    now += 4s;
    ASSERT_TRUE(policy.DeadlineReached(Failure::Other, now).open);
    policy.AudioStarted();
    EXPECT_FALSE(policy.Offline());
}

TEST(AttemptPolicy, AStationWithoutAddressesFailsItsRoundAtOnceWithoutCallingItOffline) {
    AttemptPolicy policy;
    const auto now = Clock::time_point{};
    // An empty list fails its round at once, but it found no unreachable host, so Offline stays
    // false.
    const auto step = policy.Start({}, now);
    EXPECT_FALSE(step.open);
    EXPECT_TRUE(step.roundFailed);
    EXPECT_FALSE(policy.Offline());
    EXPECT_EQ(policy.Current(), "");
}

TEST(AttemptPolicy, ResetForgetsTheAttemptAndTheWaits) {
    AttemptPolicy policy;
    const auto now = Clock::time_point{};
    (void)policy.Start({"http://a/"}, now);
    (void)policy.AttemptFailed(Failure::Unreachable, now);
    // Reset goes back to Idle and forgets both the verdict and the escalation, so the next failure
    // waits 1 s, not 2.
    policy.Reset();
    EXPECT_EQ(policy.CurrentPhase(), Phase::Idle);
    EXPECT_FALSE(policy.Deadline());
    EXPECT_FALSE(policy.Offline());
    EXPECT_EQ(policy.SecondsToRetry(now), 0);
    (void)policy.Start({"http://a/"}, now);
    (void)policy.AttemptFailed(Failure::Other, now);
    EXPECT_EQ(policy.Deadline(), now + 1s);
}

TEST(AttemptPolicy, CountsTheSecondsToTheRetryRoundingUp) {
    AttemptPolicy::Settings settings;
    settings.retry.first = 4s;
    AttemptPolicy policy(settings);
    const auto t0 = Clock::time_point{};
    (void)policy.Start({"http://a/"}, t0);
    (void)policy.AttemptFailed(Failure::Other, t0);
    const struct {
        std::chrono::milliseconds at;
        int seconds;
    } cases[] = {{0ms, 4}, {1ms, 4}, {999ms, 4}, {1000ms, 3}, {3001ms, 1}, {4000ms, 0}, {9s, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(policy.SecondsToRetry(t0 + c.at), c.seconds) << c.at.count() << " ms";
}

TEST(AttemptPolicy, WakesItsCallerWhenTheCountdownDropsAndAtEachDeadline) {
    AttemptPolicy::Settings settings;
    settings.retry.first = 4s;
    settings.attemptLimit = 8s;
    AttemptPolicy policy(settings);
    const auto t0 = Clock::time_point{};
    EXPECT_FALSE(policy.NextWake(t0));  // nothing under way
    (void)policy.Start({"http://a/"}, t0);
    EXPECT_EQ(policy.NextWake(t0 + 5s), t0 + 8s);  // the attempt's limit
    (void)policy.AttemptFailed(Failure::Other, t0);
    // Waking at each of them shows every second of the countdown once.
    const struct {
        std::chrono::milliseconds at;
        std::chrono::milliseconds wake;
    } cases[] = {
        {0ms, 1000ms}, {1ms, 1000ms}, {1000ms, 2000ms}, {2500ms, 3000ms}, {3000ms, 4000ms}};
    for (const auto& c : cases) {
        EXPECT_EQ(policy.NextWake(t0 + c.at), t0 + c.wake) << c.at.count() << " ms";
        // Each wake lands exactly where the shown count drops by one.
        EXPECT_EQ(policy.SecondsToRetry(t0 + c.wake), policy.SecondsToRetry(t0 + c.at) - 1)
            << c.at.count() << " ms";
    }
    EXPECT_EQ(policy.NextWake(t0 + 4s), t0 + 4s);  // due: at once
    (void)policy.DeadlineReached(Failure::Other, t0 + 4s);
    policy.AudioStarted();
    EXPECT_FALSE(policy.NextWake(t0 + 5s));  // playing
}

TEST(AttemptPolicy, TheAttemptLimitIsASetting) {
    AttemptPolicy::Settings settings;
    settings.attemptLimit = 300ms;
    AttemptPolicy policy(settings);
    const auto t0 = Clock::time_point{};
    (void)policy.Start({"http://a/", "http://b/"}, t0);
    EXPECT_EQ(policy.Deadline(), t0 + 300ms);
    // At the 300 ms limit the attempt counts as failed and the second address opens.
    EXPECT_EQ(policy.DeadlineReached(Failure::Other, t0 + 300ms).open, "http://b/");
}

TEST(StatusLine, NamesTheFailureWithItsCountdownAndTheMissingNetwork) {
    // The countdown number appears in the text exactly as given.
    EXPECT_EQ(RetryCountdownText(30), "连接失败，30秒后重试");
    EXPECT_EQ(RetryCountdownText(1), "连接失败，1秒后重试");
    EXPECT_EQ(kStatusOffline, "网络不可用");
}

}  // namespace
}  // namespace korvale
