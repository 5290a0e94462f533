// The playback monitor with the real player on loopback stations: a station
// whose list address refuses, never answers, is missing or is a web page plays
// from its alternative; a station with no working address is reported failed,
// or offline when no host answers.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "audio_stream_server.h"
#include "loopback_http_server.h"
#include "media_player.h"
#include "playback_monitor.h"
#include "player_waits.h"
#include "session.h"
#include "station_outcomes.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::AudioStreamServer;

// Bounds every wait on Record and the monitor's shutdown, so a failing case ends after 40 s
// instead of hanging.
constexpr auto kLimit = 40s;

// A web server on 127.0.0.1 that has no stream: "/missing" answers 404 and
// "/page" an HTML page, as a station's moved or retired address does.
void AddPagesWithoutStream(httplib::Server& server) {
    // A 404 that still carries an HTML body, as a web server's error page does.
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body>Not Found</body></html>", "text/html");
    });
    // Each paragraph is 52 bytes, so the 200 repeats make about 10400 bytes of page around them.
    server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
        std::string page = "<!DOCTYPE html><html><head><title>Radio</title></head><body>";
        for (int i = 0; i < 200; ++i)
            page += "<p>Our stream has moved. Listen on our new site.</p>";
        response.set_content(page + "</body></html>", "text/html; charset=utf-8");
    });
}

// What the monitor reported and what it kept as outcomes.
class Record final : public PlayMonitorView, public StationOutcomes {
  public:
    void ShowTrace(const std::string&) override {}
    void ShowReconnecting(const std::string&, bool) override {}
    // Turns the report kind into one word. Any kind not named here is recorded as connecting.
    void ShowAttempt(const AttemptReport& report) override {
        Add(report.kind == AttemptReport::Kind::Offline    ? "offline"
            : report.kind == AttemptReport::Kind::Retrying ? "retrying"
            : report.kind == AttemptReport::Kind::Playing  ? "playing"
                                                           : "connecting");
    }
    std::optional<std::string> AddressThatWorked(const std::string&) override {
        return std::nullopt;
    }
    void Succeeded(const std::string& id, const std::string& url) override {
        Add("succeeded " + id + " " + url);
    }
    void Failed(const std::string& id) override { Add("failed " + id); }

    // Counts the matching lines on each wake-up, so WaitFor("failed 9", 2) holds only once two
    // failures are recorded. It gives false after kLimit.
    bool WaitFor(const std::string& line, int count = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kLimit, [&] {
            int n = 0;
            for (const auto& seen : lines_)
                n += seen == line ? 1 : 0;
            return n >= count;
        });
    }
    bool Saw(const std::string& line) {
        std::lock_guard lock(mutex_);
        for (const auto& seen : lines_) {
            if (seen == line)
                return true;
        }
        return false;
    }

  private:
    // The lock is dropped before notify_all, so a woken waiter can take it at once.
    void Add(std::string line) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// A monitor on the real player whose station "9" has `alternatives`.
struct LiveMonitor {
    // Builds the monitor but does not start it; Play starts the worker. Members are initialised in
    // declaration order before this body runs, so player and record exist when the monitor takes
    // them.
    explicit LiveMonitor(std::vector<std::string> alternatives) {
        PlayMonitorTiming timing;
        timing.switchPause = 50ms;
        // Short enough for a test, long enough for a loopback station to start
        // under the sanitizers.
        timing.attempts.attemptLimit = 4s;
        timing.attempts.retry.first = 200ms;
        PlayMonitorSources sources;
        sources.outcomes = record;
        sources.alternatives = [alternatives](const std::string&) { return alternatives; };
        session.PlayWorkerRun = RunFlag::Run;
        monitor = std::make_shared<TPlayThread>(session, player, record, timing, sources);
    }
    // In the tests, live is declared after its station, so it is destroyed first. The worker
    // therefore stops while the alternative station is still up.
    ~LiveMonitor() {
        session.PlayWorkerRun = RunFlag::AskedToStop;
        EXPECT_TRUE(monitor->WaitFinished(kLimit));
    }
    LiveMonitor(const LiveMonitor&) = delete;
    LiveMonitor& operator=(const LiveMonitor&) = delete;

    void Play(const std::string& url) {
        ASSERT_TRUE(session.PlayWorker.Start(monitor).ok());
        session.CurrentStationId = std::string("9");
        session.CurrentUrl = url;
        session.PlayRequestState = PlayRequest::Play;
    }

    Session session;
    std::shared_ptr<MediaPlayer> player{test::MakeQuietPlayer()};
    std::shared_ptr<Record> record = std::make_shared<Record>();
    std::shared_ptr<TPlayThread> monitor;
};

// Each dead kind of list address is paired with a fresh working station as the only alternative.
TEST(MonitorEndToEnd, ADeadListAddressGivesWayToAWorkingAlternative) {
    AudioStreamServer refused({AudioStreamServer::Mode::Refuse});
    AudioStreamServer hanging({AudioStreamServer::Mode::Silent});
    test::LoopbackHttpServer web(AddPagesWithoutStream);
    const struct {
        const char* what;
        std::string url;
    } cases[] = {
        {"refused", refused.Url()},
        {"hanging", hanging.Url()},
        {"missing (404)", web.Url("/missing")},
        {"a web page", web.Url("/page")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioStreamServer station;
        LiveMonitor live({station.Url()});
        ASSERT_TRUE(live.player);
        live.Play(c.url);
        // Success is awaited before the playing report. The player's state and URL are checked
        // only once the alternative is really playing.
        ASSERT_TRUE(live.record->WaitFor("succeeded 9 " + station.Url()));
        ASSERT_TRUE(live.record->WaitFor("playing"));
        EXPECT_EQ(live.player->PlayState(), wmppsPlaying);
        EXPECT_EQ(live.player->URL(), station.Url());
        EXPECT_FALSE(live.record->Saw("failed 9"));
    }
}

TEST(MonitorEndToEnd, AStationWithoutAWorkingAddressIsFailedOrOfflineAndRetried) {
    AudioStreamServer refused({AudioStreamServer::Mode::Refuse});
    // A .invalid name never resolves, so no host answers and that case reaches the offline report.
    // The refusing server answers on the network, so it gives retrying.
    const struct {
        const char* what;
        std::string url;
        const char* report;
    } cases[] = {
        {"a refusing server", refused.Url(), "retrying"},
        {"a name that does not resolve", "http://korvale-station.invalid/stream", "offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No alternatives, so the list address is the only one tried.
        LiveMonitor live({});
        ASSERT_TRUE(live.player);
        live.Play(c.url);
        ASSERT_TRUE(live.record->WaitFor("failed 9"));
        ASSERT_TRUE(live.record->WaitFor(c.report));
        // The next round tries it again, and fails again.
        ASSERT_TRUE(live.record->WaitFor("failed 9", 2));
    }
}

}  // namespace
}  // namespace korvale
