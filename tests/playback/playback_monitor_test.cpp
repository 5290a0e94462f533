// The playback monitor against a scripted player, at short periods.
#include "playback_monitor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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

// A player whose states the test sets; it records every command and reports
// every change of its state, as the real player reports its events.
class ScriptedPlayer final : public MediaPlayer {
  public:
    // The state: an assignment reports a change, also of the same value.
    class State {
      public:
        explicit State(ScriptedPlayer& owner) : owner_(owner) {}
        State& operator=(int value) {
            value_ = value;
            owner_.ReportChange();
            return *this;
        }
        int load() const { return value_.load(); }

      private:
        ScriptedPlayer& owner_;
        std::atomic<int> value_{wmppsReady};
    };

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
        state = afterStop.load();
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
    void SetStateListener(std::function<void()> listener) override {
        std::lock_guard lock(listenerMutex_);
        listener_ = std::move(listener);
    }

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
    // When `what` was called first.
    Clock::time_point TimeOf(const std::string& what) const {
        for (const auto& call : Calls()) {
            if (call.what == what)
                return call.when;
        }
        return Clock::time_point::max();
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& call : Calls())
            n += call.what == what ? 1 : 0;
        return n;
    }
    bool WaitForCount(const std::string& what, int count,
                      std::chrono::milliseconds limit = kLimit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            int n = 0;
            for (const auto& call : calls_)
                n += call.what == what ? 1 : 0;
            return n >= count;
        });
    }

    State state{*this};
    std::atomic<int> afterPlay{wmppsPlaying};  // the state Play() leads to
    std::atomic<int> afterStop{wmppsStopped};  // the state Stop() leads to
    mutable std::atomic<bool> failNextState{false};

  private:
    void ReportChange() {
        std::lock_guard lock(listenerMutex_);
        if (listener_)
            listener_();
    }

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
    std::mutex listenerMutex_;
    std::function<void()> listener_;
};

// Counts the monitor's steps through the trace and records the reconnect notices.
class RecordingView final : public PlayMonitorView {
  public:
    explicit RecordingView(Session& s) : s_(s) {}

    void ShowTrace(const std::string& text) override {
        {
            std::lock_guard lock(mutex_);
            traces_.push_back({text, s_.PlayStartedFlag.load(), Clock::now()});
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
        Clock::time_point when;
    };
    std::vector<Trace> Traces() const {
        std::lock_guard lock(mutex_);
        return traces_;
    }
    std::vector<std::string> Notices() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    // Waits until `more` further steps have run.
    bool WaitForPolls(std::size_t more) {
        std::unique_lock lock(mutex_);
        const std::size_t target = traces_.size() + more;
        return changed_.wait_for(lock, kLimit, [&] { return traces_.size() >= target; });
    }
    // Waits until a step has traced `text`: the monitor has seen that request
    // and player state.
    // Only the steps traced from `since` on count: the monitor's commands and
    // traces come from its one thread, so those are the steps after a command
    // it made at `since`.
    bool WaitForTrace(const std::string& text, Clock::time_point since = {}) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kLimit, [&] {
            return std::any_of(traces_.begin(), traces_.end(), [&](const Trace& trace) {
                return trace.text == text && trace.when >= since;
            });
        });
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
// What a step traces when it sees the play request and the player in a state.
const std::string kSeenIdle = "play:0    wmp:10";
const std::string kSeenPlaying = "play:1    wmp:3";
const std::string kSeenBuffering = "play:1    wmp:6";
const std::string kSeenOpening = "play:1    wmp:9";
const std::string kSeenReady = "play:1    wmp:10";
// Longer than any wait of Fast(): what has not happened by then never will.
constexpr auto kQuiet = 600ms;

TEST_F(PlaybackMonitor, SwitchesByStopPauseAddressPlayAndLiftsThePrimingMute) {
    player.SetMute(true);
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("unmute", 1));
    ASSERT_EQ(player.Names(),
              (std::vector<std::string>{"mute", "stop", "url " + kA, "play", "unmute"}));
    EXPECT_EQ(session.MonitoredUrl.Get(), kA);
    EXPECT_FALSE(player.Mute());
}

// A monitor of its own with its scripted player, for a table of cases; asked
// to stop and waited for however the case ends.
struct OwnMonitor {
    OwnMonitor() { session.PlayWorkerRun = RunFlag::Run; }
    ~OwnMonitor() {
        session.PlayWorkerRun = RunFlag::AskedToStop;
        if (worker) {
            EXPECT_TRUE(worker->WaitFinished(kLimit));
        }
    }
    OwnMonitor(const OwnMonitor&) = delete;
    OwnMonitor& operator=(const OwnMonitor&) = delete;

    bool Start(PlayMonitorTiming timing, std::shared_ptr<PlayMonitorView> view = nullptr) {
        worker = std::make_shared<TPlayThread>(session, player, std::move(view), timing);
        return session.PlayWorker.Start(worker).ok();
    }
    void Request(const std::string& url) {
        session.CurrentUrl = url;
        session.PlayRequestState = PlayRequest::Play;
    }

    Session session;
    std::shared_ptr<ScriptedPlayer> player = std::make_shared<ScriptedPlayer>();
    std::shared_ptr<TPlayThread> worker;
};

// Records the monitor's reports on the attempts.
class AttemptsView final : public PlayMonitorView {
  public:
    void ShowTrace(const std::string&) override {}
    void ShowReconnecting(const std::string&, bool) override {}
    void ShowAttempt(const AttemptReport& report) override {
        {
            std::lock_guard lock(mutex_);
            kinds_.push_back(report.kind);
        }
        changed_.notify_all();
    }
    bool WaitFor(AttemptReport::Kind kind) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kLimit, [&] {
            return std::find(kinds_.begin(), kinds_.end(), kind) != kinds_.end();
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AttemptReport::Kind> kinds_;
};

TEST_F(PlaybackMonitor, TakesOverTheSilentPrimingOfTheFirstStationStarted) {
    const struct {
        const char* what;
        std::string primed;
        int state;
        bool keeps;
    } cases[] = {
        {"connecting", kA, wmppsTransitioning, true}, {"buffering", kA, wmppsBuffering, true},
        {"playing", kA, wmppsPlaying, true},          {"failed", kA, wmppsReady, false},
        {"another station", kB, wmppsPlaying, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnMonitor own;
        ScriptedPlayer* scripted = own.player.get();
        // What the window does before its monitor starts.
        scripted->SetURL(c.primed);
        scripted->SetMute(true);
        scripted->state = c.state;
        PlayMonitorTiming timing = Fast();
        // Longer than the wait below: only the player's state can end the attempt.
        timing.attempts.attemptLimit = 10min;
        auto reports = std::make_shared<AttemptsView>();
        ASSERT_TRUE(own.Start(timing, reports));
        own.Request(kA);
        ASSERT_TRUE(scripted->WaitForCount("unmute", 1));
        if (c.state == wmppsPlaying) {
            // Already playing: audio at once, though the player reports nothing new.
            EXPECT_TRUE(reports->WaitFor(AttemptReport::Kind::Playing));
        }
        const std::vector<std::string> primed = {"url " + c.primed, "mute"};
        std::vector<std::string> expected = primed;
        if (!c.keeps)
            expected.insert(expected.end(), {"stop", "url " + kA, "play"});
        expected.push_back("unmute");
        EXPECT_EQ(scripted->Names(), expected);

        // A later start of the same station opens it afresh.
        const int opened = scripted->Count("url " + kA);
        own.session.MonitoredUrl = std::string();
        ASSERT_TRUE(scripted->WaitForCount("url " + kA, opened + 1));
    }
}

TEST_F(PlaybackMonitor, EndsTheSwitchPauseAsSoonAsThePlayerSaysItStopped) {
    const struct {
        const char* what;
        int afterStop;
        bool wholePause;
    } cases[] = {
        {"stopped at once", wmppsStopped, false},
        {"nothing loaded", wmppsReady, false},
        {"still playing", wmppsPlaying, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnMonitor own;
        ScriptedPlayer* scripted = own.player.get();
        scripted->afterStop = c.afterStop;
        PlayMonitorTiming timing = Fast();
        timing.switchPause = c.wholePause ? 300ms : 10s;
        ASSERT_TRUE(own.Start(timing));
        own.Request(kA);
        ASSERT_TRUE(scripted->WaitForCount("play", 1));
        const auto calls = scripted->Calls();
        ASSERT_EQ(calls[0].what, "stop");
        ASSERT_EQ(calls[1].what, "url " + kA);
        const auto pause = calls[1].when - calls[0].when;
        if (c.wholePause)
            EXPECT_GE(pause, timing.switchPause);
        else
            EXPECT_LT(pause, timing.switchPause);
    }
}

TEST_F(PlaybackMonitor, LeavesAnUnmutedPlayerAndAZeroVolumeAlone) {
    player.SetVolume(0);
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    ASSERT_TRUE(view->WaitForTrace(kSeenPlaying));
    EXPECT_EQ(player.Count("unmute"), 0);
    EXPECT_EQ(player.Volume(), 0);
}

TEST_F(PlaybackMonitor, AppliesTheSameAddressRequestedTwiceOnce) {
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    Request(kA);
    // An event of the player wakes the monitor, which sees the request again.
    player.state = wmppsBuffering;
    ASSERT_TRUE(view->WaitForTrace(kSeenBuffering));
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

TEST_F(PlaybackMonitor, SetsTheStallFlagWhenThePlayerStaysOpeningForTheStallLimit) {
    PlayMonitorTiming timing = Fast();
    timing.stallLimit = 300ms;
    player.state = wmppsTransitioning;  // the primed station never opens
    Start(timing);
    const auto requested = Clock::now();
    Request(kA);
    ASSERT_TRUE(session.Changed.WaitFor(kLimit, [&] { return session.PlayStartedFlag.load(); }));
    // With no event of the player at all, the limit alone set it.
    EXPECT_GE(Clock::now() - requested, timing.stallLimit);
    ASSERT_FALSE(view->Traces().empty());
    EXPECT_EQ(view->Traces().front().flagSeen, 0);
    // The address was never applied: a stalled player is left to the play control.
    EXPECT_EQ(player.Count("url " + kA), 0);
    EXPECT_EQ(session.MonitoredUrl.Get(), "");

    // While the flag stands, even a player that leaves 9 gets no address.
    player.state = wmppsReady;
    ASSERT_TRUE(view->WaitForTrace(kSeenReady));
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
    ASSERT_TRUE(view->WaitForTrace(kSeenOpening));
    EXPECT_EQ(player.Count("url " + kB), 0);
    player.state = wmppsPlaying;
    ASSERT_TRUE(player.WaitForCount("url " + kB, 1));
}

TEST_F(PlaybackMonitor, AStopDuringTheSwitchPauseNeverOpensTheOldStation) {
    PlayMonitorTiming timing = Fast();
    timing.switchPause = 10s;
    player.afterStop = wmppsPlaying;  // a player slow to stop: the whole pause is waited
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
    ASSERT_TRUE(view->WaitForTrace(kSeenIdle));  // the first step
    player.failNextState = true;
    player.state = wmppsReady;  // an event: the step that reads it fails
    // The failed step traces nothing; the one after it does.
    ASSERT_TRUE(view->WaitForPolls(1));
    EXPECT_FALSE(player.failNextState.load());
    EXPECT_TRUE(log.Contains("the player failed")) << log.Text();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    EXPECT_EQ(session.PlayWorkerRun.load(), RunFlag::Run);
}

TEST_F(PlaybackMonitor, EndsWithItsRunFlagAtTwo) {
    Start();
    ASSERT_TRUE(view->WaitForTrace(kSeenIdle));  // the first step
    session.PlayWorkerRun = RunFlag::AskedToStop;
    ASSERT_TRUE(monitor->WaitFinished(kLimit));
    EXPECT_EQ(session.PlayWorkerRun.load(), RunFlag::Stopped);
}

TEST_F(PlaybackMonitor, ReopensADroppedStreamAndSaysSoUntilItPlays) {
    Start();
    Request(kA);
    ASSERT_TRUE(player.WaitForCount("play", 1));
    ASSERT_TRUE(view->WaitForTrace(kSeenPlaying));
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
    ASSERT_TRUE(view->WaitForTrace(kSeenPlaying));
    player.afterPlay = wmppsReady;  // the server refuses from now on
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
    ASSERT_TRUE(view->WaitForTrace(kSeenPlaying));
    player.afterPlay = wmppsReady;
    player.state = wmppsReady;
    ASSERT_TRUE(player.WaitForCount("play", 2));

    player.afterPlay = wmppsPlaying;
    Request(kB);
    ASSERT_TRUE(player.WaitForCount("url " + kB, 1));
    ASSERT_TRUE(view->WaitForNotices(2));
    EXPECT_EQ(view->Notices().back(), "off " + kA);
    // The monitor has seen it play: a step after the one that opened it.
    ASSERT_TRUE(view->WaitForTrace(kSeenPlaying, player.TimeOf("url " + kB)));

    player.afterPlay = wmppsReady;
    player.state = wmppsReady;
    ASSERT_TRUE(view->WaitForNotices(3));
    session.PlayRequestState = PlayRequest::Stop;
    ASSERT_TRUE(WaitForRequest(PlayRequest::Idle));
    const int attempts = player.Count("play");
    EXPECT_FALSE(player.WaitForCount("play", attempts + 1, kQuiet));
    EXPECT_EQ(player.Count("play"), attempts);
    EXPECT_EQ(view->Notices().back(), "off " + kB);
}

}  // namespace
}  // namespace korvale
