// The playback monitor against a scripted player, at short periods.
#include "playback_monitor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "captured_log.h"
#include "media_player.h"
#include "session.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous, for a loaded machine under sanitizers.
constexpr auto kLimit = 20s;

// A player whose states the test sets; it records every command.
class ScriptedPlayer final : public MediaPlayer {
  public:
    struct Call {
        std::string what;
        Clock::time_point when;
    };

    // Each command takes effect before it is recorded, so a test that saw
    // the record sees its effect.
    void SetURL(const std::string& url) override {
        {
            std::lock_guard lock(mutex_);
            url_ = url;
        }
        state = wmppsReady;
        Record("url " + url);
    }
    std::string URL() const override {
        std::lock_guard lock(mutex_);
        return url_;
    }
    void Play() override {
        state = afterPlay.load();
        Record("play");
    }
    void Stop() override {
        state = wmppsStopped;
        Record("stop");
    }
    int PlayState() const override {
        if (failNextState.exchange(false))
            throw std::runtime_error("the player failed");
        return state.load();
    }
    void SetVolume(int volume) override { volume_ = volume; }
    int Volume() const override { return volume_; }
    void SetMute(bool mute) override {
        mute_ = mute;
        Record(mute ? "mute" : "unmute");
    }
    bool Mute() const override { return mute_; }

    std::vector<Call> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& call : Calls())
            names.push_back(call.what);
        return names;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& call : Calls())
            n += call.what == what ? 1 : 0;
        return n;
    }
    bool WaitForCount(const std::string& what, int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kLimit, [&] {
            int n = 0;
            for (const auto& call : calls_)
                n += call.what == what ? 1 : 0;
            return n >= count;
        });
    }

    std::atomic<int> state{wmppsReady};
    std::atomic<int> afterPlay{wmppsPlaying};  // the state Play() leads to
    mutable std::atomic<bool> failNextState{false};

  private:
    void Record(std::string what) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({std::move(what), Clock::now()});
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    std::string url_;
    std::atomic<int> volume_{100};
    std::atomic<bool> mute_{false};
};

// Counts polls through the trace and records the reconnect notices.
class RecordingView final : public PlayMonitorView {
  public:
    explicit RecordingView(Session& s) : s_(s) {}

    void ShowTrace(const std::string& text) override {
        {
            std::lock_guard lock(mutex_);
            traces_.push_back({text, s_.PlayStartedFlag.load()});
        }
        changed_.notify_all();
    }
    void ShowReconnecting(const std::string& url, bool on) override {
        {
            std::lock_guard lock(mutex_);
            notices_.push_back((on ? "on " : "off ") + url);
        }
        changed_.notify_all();
    }

    struct Trace {
        std::string text;
        std::uint8_t flagSeen;
    };
    std::vector<Trace> Traces() const {
        std::lock_guard lock(mutex_);
        return traces_;
    }
    std::vector<std::string> Notices() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    // Waits until `more` further polls have run.
    bool WaitForPolls(std::size_t more) {
        std::unique_lock lock(mutex_);
        const std::size_t target = traces_.size() + more;
        return changed_.wait_for(lock, kLimit, [&] { return traces_.size() >= target; });
    }
    bool WaitForNotices(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kLimit, [&] { return notices_.size() >= count; });
    }

  private:
    Session& s_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Trace> traces_;
    std::vector<std::string> notices_;
};

class PlaybackMonitor : public ::testing::Test {
  protected:
    void Start(PlayMonitorTiming timing = Fast()) {
        session.PlayWorkerRun = RunFlag::Run;
        monitor = std::make_shared<TPlayThread>(session, playerOwner, view, timing);
        ASSERT_TRUE(session.PlayWorker.Start(monitor));
    }
    void TearDown() override {
        session.PlayWorkerRun = RunFlag::AskedToStop;
        if (monitor) {
            EXPECT_TRUE(monitor->WaitFinished(kLimit));
        }
    }

    static PlayMonitorTiming Fast() {
        PlayMonitorTiming timing;
        timing.poll = 5ms;
        timing.switchPause = 20ms;
        timing.reconnect = {20ms, 80ms, 200ms};
        timing.attempts.retry = {20ms, 80ms, 200ms};
        return timing;
    }

    // What the play control does at a start.
    void Request(const std::string& url) {
        session.CurrentUrl = url;
        session.PlayRequestState = PlayRequest::Play;
    }
    bool WaitForRequest(PlayRequest value) {
        return session.Changed.WaitFor(kLimit,
                                       [&] { return session.PlayRequestState.load() == value; });
    }

    Session session;
    std::shared_ptr<ScriptedPlayer> playerOwner = std::make_shared<ScriptedPlayer>();
    ScriptedPlayer& player = *playerOwner;
    std::shared_ptr<RecordingView> view = std::make_shared<RecordingView>(session);
    std::shared_ptr<TPlayThread> monitor;
};

const std::string kA = "http://127.0.0.1:1/a";
const std::string kB = "http://127.0.0.1:1/b";

TEST_F(PlaybackMonitor, SwitchesByStopPauseAddressPlayAndLiftsThePrimingMute) {
    player.SetMute(true);
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("unmute", 1));
    const auto calls = player.Calls();
    ASSERT_EQ(player.Names(),
              (std::vector<std::string>{"mute", "stop", "url " + kA, "play", "unmute"}));
    EXPECT_GE(calls[2].when - calls[1].when, Fast().switchPause);
    EXPECT_EQ(session.MonitoredUrl.Get(), kA);
    EXPECT_FALSE(player.Mute());
}

TEST_F(PlaybackMonitor, LeavesAnUnmutedPlayerAndAZeroVolumeAlone) {
    player.SetVolume(0);
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    ASSERT_TRUE(view->WaitForPolls(3));
    EXPECT_EQ(player.Count("unmute"), 0);
    EXPECT_EQ(player.Volume(), 0);
}

TEST_F(PlaybackMonitor, AppliesTheSameAddressRequestedTwiceOnce) {
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    Request(kA);
    ASSERT_TRUE(view->WaitForPolls(5));
    EXPECT_EQ(player.Count("url " + kA), 1);
    EXPECT_EQ(player.Count("stop"), 1);

    // A stop clears the applied address, so the same station plays again.
    session.PlayRequestState = PlayRequest::Stop;
    session.MonitoredUrl = std::string();
    ASSERT_TRUE(WaitForRequest(PlayRequest::Idle));
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("url " + kA, 2));
}

TEST_F(PlaybackMonitor, StopsOnRequestAndReturnsToIdle) {
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    session.PlayRequestState = PlayRequest::Stop;
    ASSERT_TRUE(WaitForRequest(PlayRequest::Idle));
    EXPECT_EQ(player.Names().back(), "stop");
    EXPECT_EQ(player.state.load(), wmppsStopped);
}

TEST_F(PlaybackMonitor, SetsTheStallFlagAfterAHundredPollsStillOpening) {
    player.state = wmppsTransitioning;  // the primed station never opens
    Start();
    Request(kA);
    ASSERT_TRUE(session.Changed.WaitFor(kLimit, [&] { return session.PlayStartedFlag.load(); }));
    // The polls that saw the request while the player was opening, before the
    // flag: the hundredth set it.
    ASSERT_TRUE(view->WaitForPolls(3));
    int pollsBeforeTheFlag = 0;
    for (const auto& trace : view->Traces())
        pollsBeforeTheFlag += trace.text == "play:1    wmp:9" && !trace.flagSeen ? 1 : 0;
    EXPECT_EQ(pollsBeforeTheFlag, 100);
    // The address was never applied: a stalled player is left to the play control.
    EXPECT_EQ(player.Count("url " + kA), 0);
    EXPECT_EQ(session.MonitoredUrl.Get(), "");

    // While the flag stands, even a player that leaves 9 gets no address.
    player.state = wmppsReady;
    ASSERT_TRUE(view->WaitForPolls(5));
    EXPECT_EQ(player.Count("url " + kA), 0);
}

TEST_F(PlaybackMonitor, CarriesOutAStopWhileStalledAndKeepsTheFlag) {
    session.PlayStartedFlag = 1;
    Start();
    session.PlayRequestState = PlayRequest::Stop;
    ASSERT_TRUE(WaitForRequest(PlayRequest::Idle));
    EXPECT_EQ(player.Names(), (std::vector<std::string>{"stop"}));
    EXPECT_EQ(session.PlayStartedFlag.load(), 1);
}

TEST_F(PlaybackMonitor, AppliesANewAddressOnceThePlayerLeavesOpening) {
    player.state = wmppsTransitioning;
    Start();
    Request(kB);
    ASSERT_TRUE(view->WaitForPolls(10));
    EXPECT_EQ(player.Count("url " + kB), 0);
    player.state = wmppsPlaying;
    ASSERT_TRUE(player.WaitForCount("url " + kB, 1));
}

TEST_F(PlaybackMonitor, AStopDuringTheSwitchPauseNeverOpensTheOldStation) {
    PlayMonitorTiming timing = Fast();
    timing.switchPause = 10s;
    Start(timing);
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("stop", 1));
    session.PlayRequestState = PlayRequest::Stop;
    ASSERT_TRUE(WaitForRequest(PlayRequest::Idle));
    EXPECT_EQ(player.Count("url " + kA), 0);
    EXPECT_EQ(player.Count("play"), 0);
}

TEST_F(PlaybackMonitor, NeverHandsANonStreamAddressToThePlayer) {
    Start();
    Request("file:///etc/passwd");
    ASSERT_TRUE(session.Changed.WaitFor(
        kLimit, [&] { return session.MonitoredUrl.Get() == "file:///etc/passwd"; }));
    ASSERT_TRUE(view->WaitForPolls(20));
    for (const auto& name : player.Names())
        EXPECT_EQ(name, "stop");
}

TEST_F(PlaybackMonitor, GoesOnAfterThePlayerReportsAFailureAndLogsIt) {
    test::CapturedLog log;
    Start();
    ASSERT_TRUE(view->WaitForPolls(1));
    player.failNextState = true;
    ASSERT_TRUE(view->WaitForPolls(2));
    EXPECT_FALSE(player.failNextState.load());
    EXPECT_TRUE(log.Contains("the player failed")) << log.Text();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    EXPECT_EQ(session.PlayWorkerRun.load(), RunFlag::Run);
}

TEST_F(PlaybackMonitor, EndsWithItsRunFlagAtTwo) {
    Start();
    ASSERT_TRUE(view->WaitForPolls(1));
    session.PlayWorkerRun = RunFlag::AskedToStop;
    ASSERT_TRUE(monitor->WaitFinished(kLimit));
    EXPECT_EQ(session.PlayWorkerRun.load(), RunFlag::Stopped);
}

TEST_F(PlaybackMonitor, ReopensADroppedStreamAndSaysSoUntilItPlays) {
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    ASSERT_TRUE(view->WaitForPolls(2));
    player.state = wmppsMediaEnded;  // the server ended the stream
    ASSERT_TRUE(player.WaitForCount("play", 2));
    ASSERT_TRUE(view->WaitForNotices(2));
    EXPECT_EQ(view->Notices(), (std::vector<std::string>{"on " + kA, "off " + kA}));
    EXPECT_EQ(player.Count("url " + kA), 2);
    // A reopening is not a switch: no stop, no pause.
    EXPECT_EQ(player.Count("stop"), 1);
}

TEST_F(PlaybackMonitor, WaitsLongerAfterEachFailedAttempt) {
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    ASSERT_TRUE(view->WaitForPolls(2));  // the monitor has seen it play
    player.afterPlay = wmppsReady;       // the server refuses from now on
    player.state = wmppsReady;
    ASSERT_TRUE(player.WaitForCount("play", 6));
    std::vector<Clock::time_point> attempts;
    for (const auto& call : player.Calls()) {
        if (call.what == "play")
            attempts.push_back(call.when);
    }
    // 20, 40, 80, 80 ms apart at least (the settings of Fast()).
    const std::chrono::milliseconds least[] = {20ms, 40ms, 80ms, 80ms};
    for (std::size_t i = 0; i < std::size(least); ++i)
        EXPECT_GE(attempts[i + 2] - attempts[i + 1], least[i]) << i;
    EXPECT_EQ(view->Notices(), (std::vector<std::string>{"on " + kA}));
}

TEST_F(PlaybackMonitor, AStopOrAnotherStationEndsTheRetries) {
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    ASSERT_TRUE(view->WaitForPolls(2));  // the monitor has seen it play
    player.afterPlay = wmppsReady;
    player.state = wmppsReady;
    ASSERT_TRUE(player.WaitForCount("play", 2));

    player.afterPlay = wmppsPlaying;
    Request(kB);
    ASSERT_TRUE(player.WaitForCount("url " + kB, 1));
    ASSERT_TRUE(view->WaitForNotices(2));
    EXPECT_EQ(view->Notices().back(), "off " + kA);
    ASSERT_TRUE(view->WaitForPolls(2));  // the monitor has seen it play

    player.afterPlay = wmppsReady;
    player.state = wmppsReady;
    ASSERT_TRUE(view->WaitForNotices(3));
    session.PlayRequestState = PlayRequest::Stop;
    ASSERT_TRUE(WaitForRequest(PlayRequest::Idle));
    const int attempts = player.Count("play");
    ASSERT_TRUE(view->WaitForPolls(60));  // well past the longest wait
    EXPECT_EQ(player.Count("play"), attempts);
    EXPECT_EQ(view->Notices().back(), "off " + kB);
}

}  // namespace
}  // namespace korvale
