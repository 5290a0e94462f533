// The playback monitor brings a station to play through its addresses: the
// next one when an attempt fails, rounds again after growing waits, reports
// for the status line and the station's outcomes. Against a scripted player
// whose answer depends on the address opened.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media_player.h"
#include "playback_monitor.h"
#include "session.h"
#include "station_outcomes.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = AttemptReport::Kind;

constexpr auto kLimit = 20s;

// Collects whatever a test waits for, under one lock.
class Journal {
  public:
    // Stamps the line with the time it arrived and wakes every waiting WaitFor after the lock is
    // released, so each waiter counts again.
    void Add(std::string line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back({std::move(line), Clock::now()});
        }
        changed_.notify_all();
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        for (const auto& entry : lines_)
            lines.push_back(entry.text);
        return lines;
    }
    // Returns the arrival times of every line equal to `text`, oldest first; the retry test
    // subtracts these to measure the waits between rounds.
    std::vector<Clock::time_point> TimesOf(const std::string& text) const {
        std::lock_guard lock(mutex_);
        std::vector<Clock::time_point> times;
        for (const auto& entry : lines_) {
            if (entry.text == text)
                times.push_back(entry.when);
        }
        return times;
    }
    int Count(const std::string& text) const { return static_cast<int>(TimesOf(text).size()); }
    // Counts lines already present as well as new ones, so an event that happened before the call
    // still satisfies it. The count is checked under the lock, so no notification is missed.
    // Returns false only once `limit` passes with fewer than `count` matches.
    bool WaitFor(const std::string& text, int count = 1, std::chrono::milliseconds limit = kLimit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            int n = 0;
            for (const auto& entry : lines_)
                n += entry.text == text ? 1 : 0;
            return n >= count;
        });
    }

  private:
    struct Entry {
        std::string text;
        Clock::time_point when;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> lines_;
};

// Each address leads to the state given for it after Play(): playing, an
// error (ready), an end, or opening for ever (a server that never answers).
// Every change of its state is reported, as the real player reports events.
class AddressPlayer final : public MediaPlayer {
  public:
    // Holds a reference to the journal, so the journal must outlive the player; Rig declares
    // `journal` before the player for that reason.
    explicit AddressPlayer(Journal& journal) : journal_(journal) {}

    // Can be changed mid-test: the next Play() of that address takes the new answer.
    // AStationThatComesBackPlaysByItself relies on this.
    void SetAnswer(const std::string& url, int state) {
        std::lock_guard lock(mutex_);
        answers_[url] = state;
    }
    // Loading an address puts the player back to wmppsReady and reports that change, like a fresh
    // load.
    void SetURL(const std::string& url) override {
        {
            std::lock_guard lock(mutex_);
            url_ = url;
        }
        SetState(wmppsReady);
    }
    std::string URL() const override {
        std::lock_guard lock(mutex_);
        return url_;
    }
    // The player's state and the listener call happen before the "open" line is journalled. An
    // address with no answer stays wmppsTransitioning, like a server that never replies.
    void Play() override {
        std::string url;
        int state = wmppsTransitioning;
        {
            std::lock_guard lock(mutex_);
            url = url_;
            if (const auto found = answers_.find(url); found != answers_.end())
                state = found->second;
        }
        // Runs outside `mutex_`, so a listener that calls back into URL() does not meet a held
        // lock.
        SetState(state);
        journal_.Add("open " + url);
    }
    void Stop() override {
        SetState(wmppsStopped);
        journal_.Add("stop");
    }
    int PlayState() const override { return state_.load(); }
    void SetVolume(int volume) override { volume_ = volume; }
    int Volume() const override { return volume_; }
    void SetMute(bool mute) override { mute_ = mute; }
    bool Mute() const override { return mute_; }
    void SetStateListener(std::function<void()> listener) override {
        std::lock_guard lock(listenerMutex_);
        listener_ = std::move(listener);
    }

  private:
    // The atomic is stored before the listener runs, so the listener reads the new state. Holding
    // `listenerMutex_` keeps SetStateListener from swapping the listener mid-call.
    void SetState(int state) {
        state_ = state;
        std::lock_guard lock(listenerMutex_);
        if (listener_)
            listener_();
    }

    Journal& journal_;
    mutable std::mutex mutex_;
    std::map<std::string, int> answers_;
    std::string url_;
    std::atomic<int> state_{wmppsReady};
    std::atomic<int> volume_{100};
    std::atomic<bool> mute_{false};
    std::mutex listenerMutex_;
    std::function<void()> listener_;
};

// Turns each attempt report into a journal line, such as "report retrying 1".
class ReportingView final : public PlayMonitorView {
  public:
    explicit ReportingView(Journal& journal) : journal_(journal) {}
    void ShowTrace(const std::string&) override {}
    void ShowReconnecting(const std::string&, bool) override {}
    void ShowAttempt(const AttemptReport& report) override {
        // Indexed by the integer value of the kind, so this order has to follow the order of
        // AttemptReport::Kind.
        static const char* const names[] = {"connecting", "playing", "retrying", "offline"};
        std::string line = std::string("report ") + names[static_cast<int>(report.kind)];
        // Only a countdown carries seconds. In the all-fail test, waits of 100 ms and then 200 ms
        // both appear as "report retrying 1".
        if (report.kind == Kind::Retrying || report.kind == Kind::Offline)
            line += " " + std::to_string(report.seconds);
        journal_.Add(line);
    }

  private:
    Journal& journal_;
};

// Keeps in memory the last address that played for each station; the monitor asks
// AddressThatWorked which address to try first.
class RecordedOutcomes final : public StationOutcomes {
  public:
    explicit RecordedOutcomes(Journal& journal) : journal_(journal) {}
    std::optional<std::string> AddressThatWorked(const std::string& stationId) override {
        std::lock_guard lock(mutex_);
        if (const auto found = worked_.find(stationId); found != worked_.end())
            return found->second;
        return std::nullopt;
    }
    void Succeeded(const std::string& stationId, const std::string& url) override {
        {
            std::lock_guard lock(mutex_);
            // A later success for the same station overwrites the address stored earlier.
            worked_[stationId] = url;
        }
        journal_.Add("succeeded " + stationId + " " + url);
    }
    // A failure is only journalled and leaves `worked_` untouched, so an address that worked
    // before is kept.
    void Failed(const std::string& stationId) override { journal_.Add("failed " + stationId); }

  private:
    Journal& journal_;
    std::mutex mutex_;
    std::map<std::string, std::string> worked_;
};

// These strings serve only as keys for the scripted answers.
const std::string kList = "http://127.0.0.1:1/list";
const std::string kAlt1 = "http://127.0.0.1:1/alt1";
const std::string kAlt2 = "http://127.0.0.1:1/alt2";

// One monitor with its player, view and outcomes; stopped when it goes.
struct Rig {
    // The run flag is set before the monitor is built and started. Only station "7" has
    // alternatives, kAlt1 then kAlt2, in that order. `hostAnswers` reads `hostsAnswer` at each
    // call, so a test can set it after construction.
    explicit Rig(PlayMonitorTiming timing = Fast()) {
        session.PlayWorkerRun = RunFlag::Run;
        PlayMonitorSources sources;
        sources.outcomes = outcomes;
        sources.alternatives = [](const std::string& id) {
            return id == "7" ? std::vector<std::string>{kAlt1, kAlt2} : std::vector<std::string>{};
        };
        sources.hostAnswers = [this](const std::string&) { return hostsAnswer.load(); };
        monitor = std::make_shared<TPlayThread>(session, player, view, timing, sources);
    }
    // Asks the monitor to stop and waits for it before any member is destroyed. The members then
    // go in reverse order, so `monitor` is released before the player, view and outcomes it was
    // given.
    ~Rig() {
        session.PlayWorkerRun = RunFlag::AskedToStop;
        EXPECT_TRUE(monitor->WaitFinished(kLimit));
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // With a first retry wait of 100 ms, the all-fail test expects 100 ms and then 200 ms between
    // rounds. The 150 ms attempt limit ends an address that keeps opening for ever.
    static PlayMonitorTiming Fast() {
        PlayMonitorTiming timing;
        timing.switchPause = 10ms;
        timing.attempts.attemptLimit = 150ms;
        timing.attempts.retry.first = 100ms;
        return timing;
    }
    // False if the worker refuses to start.
    bool Start() { return session.PlayWorker.Start(monitor).ok(); }
    void Request(const std::string& id, const std::string& url) {
        session.CurrentStationId = id;
        session.CurrentUrl = url;
        session.PlayRequestState = PlayRequest::Play;
    }
    // Clearing MonitoredUrl lets the next request of the same station be opened afresh instead of
    // being taken as already applied.
    void Stop() {
        session.PlayRequestState = PlayRequest::Stop;
        session.MonitoredUrl = std::string();
    }
    // The monitor sets the request back to Idle once it has carried out the stop.
    bool WaitForIdle() {
        return session.Changed.WaitFor(
            kLimit, [&] { return session.PlayRequestState.load() == PlayRequest::Idle; });
    }
    // Lines starting with "open " (five characters) give the addresses opened, in the order they
    // were opened.
    std::vector<std::string> Opened() const {
        std::vector<std::string> opened;
        for (const auto& line : journal.Lines()) {
            if (line.rfind("open ", 0) == 0)
                opened.push_back(line.substr(5));
        }
        return opened;
    }

    // Declared first because the player, view and outcomes all hold references to it.
    Journal journal;
    Session session;
    std::shared_ptr<AddressPlayer> player = std::make_shared<AddressPlayer>(journal);
    std::shared_ptr<ReportingView> view = std::make_shared<ReportingView>(journal);
    std::shared_ptr<RecordedOutcomes> outcomes = std::make_shared<RecordedOutcomes>(journal);
    std::atomic<bool> hostsAnswer{true};
    std::shared_ptr<TPlayThread> monitor;
};

// Whatever the list address does, the monitor moves to kAlt1, whose error sends it on to kAlt2,
// which plays.
TEST(PlaybackFailover, PlaysFromTheFirstAlternativeThatWorksWhateverTheListsAddressDid) {
    struct Case {
        const char* what;
        int listAnswer;
    };
    const Case cases[] = {
        {"an error (refused, 404, not audio)", wmppsReady},
        {"an end", wmppsMediaEnded},
        {"opening for ever", wmppsTransitioning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.player->SetAnswer(kList, c.listAnswer);
        rig.player->SetAnswer(kAlt1, wmppsReady);
        rig.player->SetAnswer(kAlt2, wmppsPlaying);
        ASSERT_TRUE(rig.Start());
        rig.Request("7", kList);
        ASSERT_TRUE(rig.journal.WaitFor("succeeded 7 " + kAlt2));
        EXPECT_EQ(rig.Opened(), (std::vector<std::string>{kList, kAlt1, kAlt2}));
        ASSERT_TRUE(rig.journal.WaitFor("report playing"));
        EXPECT_EQ(rig.journal.Count("failed 7"), 0);

        // The next start of the station begins with the address that worked.
        rig.Stop();
        ASSERT_TRUE(rig.WaitForIdle());
        rig.Request("7", kList);
        ASSERT_TRUE(rig.journal.WaitFor("succeeded 7 " + kAlt2, 2));
        // The second start opens only kAlt2, the address remembered by the outcomes, and not
        // kList.
        EXPECT_EQ(rig.Opened(), (std::vector<std::string>{kList, kAlt1, kAlt2, kAlt2}));
    }
}

TEST(PlaybackFailover, WhenEveryAddressFailsItCountsDownAndRetriesWithGrowingWaitsUntilAStop) {
    Rig rig;
    rig.player->SetAnswer(kList, wmppsReady);
    rig.player->SetAnswer(kAlt1, wmppsMediaEnded);
    rig.player->SetAnswer(kAlt2, wmppsTransitioning);
    ASSERT_TRUE(rig.Start());
    rig.Request("7", kList);
    // A third open of kList means two whole rounds of three addresses have failed.
    ASSERT_TRUE(rig.journal.WaitFor("open " + kList, 3));
    // One outcome per round, and a countdown that names the wait.
    EXPECT_EQ(rig.journal.Count("failed 7"), 2);
    EXPECT_EQ(rig.journal.Count("report retrying 1"), 2);  // 100 ms, then 200 ms
    const auto rounds = rig.journal.TimesOf("open " + kList);
    const auto failures = rig.journal.TimesOf("failed 7");
    // Each wait is measured from the round's failure to the first open of the next round.
    EXPECT_GE(rounds[1] - failures[0], 100ms);
    EXPECT_GE(rounds[2] - failures[1], 200ms);
    EXPECT_EQ(rig.journal.Count("report offline 1"), 0);

    // A stop ends the rounds: nothing is opened again.
    ASSERT_TRUE(rig.journal.WaitFor("failed 7", 3));
    rig.Stop();
    ASSERT_TRUE(rig.WaitForIdle());
    const auto opened = rig.Opened().size();
    // Well past the next wait (400 ms): nothing opens any more.
    EXPECT_FALSE(rig.journal.WaitFor("open " + kList, rig.journal.Count("open " + kList) + 1, 2s));
    EXPECT_EQ(rig.Opened().size(), opened);
    // The monitor's own stop is the last thing journalled after the request to stop.
    EXPECT_EQ(rig.journal.Lines().back(), "stop");
}

// Station "3" has only its list address; changing its answer between rounds lets the retry
// succeed.
TEST(PlaybackFailover, AStationThatComesBackPlaysByItself) {
    Rig rig;
    rig.player->SetAnswer(kList, wmppsReady);
    ASSERT_TRUE(rig.Start());
    rig.Request("3", kList);
    ASSERT_TRUE(rig.journal.WaitFor("failed 3"));
    rig.player->SetAnswer(kList, wmppsPlaying);
    ASSERT_TRUE(rig.journal.WaitFor("succeeded 3 " + kList));
    ASSERT_TRUE(rig.journal.WaitFor("report playing"));
}

// A failed round reports "offline" when no host answers, and "retrying" when hosts answer.
TEST(PlaybackFailover, SaysTheNetworkIsDownOnlyWhenNoHostCouldBeReached) {
    for (const bool hostsAnswer : {false, true}) {
        Rig rig;
        rig.hostsAnswer = hostsAnswer;
        rig.player->SetAnswer(kList, wmppsReady);
        ASSERT_TRUE(rig.Start());
        rig.Request("3", kList);
        ASSERT_TRUE(rig.journal.WaitFor("failed 3"));
        // The next round plays, so the one failed round is all there is to count.
        rig.player->SetAnswer(kList, wmppsPlaying);
        ASSERT_TRUE(rig.journal.WaitFor("open " + kList, 2));
        ASSERT_TRUE(rig.journal.WaitFor("report playing"));
        EXPECT_EQ(rig.journal.Count("report offline 1"), hostsAnswer ? 0 : 1) << hostsAnswer;
        EXPECT_EQ(rig.journal.Count("report retrying 1"), hostsAnswer ? 1 : 0) << hostsAnswer;
    }
}

// The exact journal shows the connecting report reaching the view before the old station is
// stopped.
TEST(PlaybackFailover, ReportsConnectingBeforeItStopsTheOldStation) {
    Rig rig;
    rig.player->SetAnswer(kList, wmppsPlaying);
    ASSERT_TRUE(rig.Start());
    rig.Request("3", kList);
    ASSERT_TRUE(rig.journal.WaitFor("report playing"));
    const auto lines = rig.journal.Lines();
    EXPECT_EQ(lines, (std::vector<std::string>{"report connecting", "stop", "open " + kList,
                                               "succeeded 3 " + kList, "report playing"}));
}

// A 10 s attempt limit keeps the attempt from ending by itself, so only clearing MonitoredUrl can
// cause the second open.
TEST(PlaybackFailover, ARestartOfTheSameStationWhileItConnectsOpensItAfresh) {
    PlayMonitorTiming timing = Rig::Fast();
    timing.attempts.attemptLimit = 10s;
    Rig rig(timing);
    rig.player->SetAnswer(kList, wmppsTransitioning);
    ASSERT_TRUE(rig.Start());
    rig.Request("3", kList);
    ASSERT_TRUE(rig.journal.WaitFor("open " + kList));
    // What the play control does for the same station while it connects.
    rig.session.MonitoredUrl = std::string();
    ASSERT_TRUE(rig.journal.WaitFor("open " + kList, 2));
    // Each of the two opens is preceded by a stop. Clearing MonitoredUrl brings no failure
    // outcome, because the attempt is restarted rather than failed.
    EXPECT_EQ(rig.journal.Count("stop"), 2);
    EXPECT_EQ(rig.journal.Count("failed 3"), 0);
}

}  // namespace
}  // namespace korvale
