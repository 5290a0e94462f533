// Nothing a server names may make the player open a local file: not a
// redirect, not a playlist's entry, not an HLS playlist's reference. Each case
// names a named pipe as the local target; the pipe notices any reader.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "audio_stream_server.h"
#include "captured_log.h"
#include "fifo_canary.h"
#include "media_player.h"
#include "playback_monitor.h"
#include "player_waits.h"
#include "session.h"
#include "station_outcomes.h"
#include "temp_dir.h"

// libVLC's HLS plugin frees with free() some memory it made with new; that is
// its own fault, out of our reach, and would end these tests under
// AddressSanitizer. The check stays on in every other test program.
extern "C" const char* __asan_default_options() {
    return "alloc_dealloc_mismatch=0";
}

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::AudioStreamServer;
using test::FifoCanary;
using test::WaitForState;

// A loopback server with fixed answers: each path gives a status, a content
// type, a body and optionally a Location. It counts the requests per path.
class HostileServer final {
  public:
    // An empty contentType is sent as text/plain, and an empty location adds no Location header.
    // So a redirect answer needs only a status and a location, as in {302, "", "", local}.
    struct Answer {
        int status = 200;
        std::string contentType;
        std::string body;
        std::string location = {};
    };

    // Requests for a path with no registered answer reach the error handler, so they are counted
    // as well. That lets Requests() see that the player asked for a path even when the server has
    // nothing for it. bind_to_any_port picks the port before the listening thread starts, so Url()
    // is usable as soon as construction ends.
    HostileServer() {
        server_.set_error_handler(
            [this](const httplib::Request& request, httplib::Response&) { Count(request.path); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0)
            throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Gives the listening thread up to about ten seconds (10000 waits of 1 ms) to be running.
        // It goes on without an error if the thread has not started by then.
        for (int i = 0; i < 10000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(1ms);
    }
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;
    // stop() makes listen_after_bind return; joining before it would block for good.
    ~HostileServer() {
        server_.stop();
        thread_.join();
    }

    // The answer and the path are captured by value, so the handler does not depend on the
    // caller's arguments after this returns. Each request is counted before its response is built,
    // so a request counts even if the player drops the connection.
    void Answer_(const std::string& path, Answer answer) {
        server_.Get(path, [this, answer, path](const httplib::Request&, httplib::Response& r) {
            Count(path);
            r.status = answer.status;
            if (!answer.location.empty())
                r.set_header("Location", answer.location);
            r.set_content(answer.body,
                          answer.contentType.empty() ? "text/plain" : answer.contentType.c_str());
        });
    }

    [[nodiscard]] std::string Url(const std::string& path,
                                  const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Gives 0 for a path never asked for. The lock is needed because Count runs on the server's
    // threads while the test polls from its own.
    [[nodiscard]] int Requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto found = requests_.find(path);
        return found == requests_.end() ? 0 : found->second;
    }

  private:
    void Count(const std::string& path) {
        std::lock_guard lock(mutex_);
        ++requests_[path];
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Mutable so that the const Requests can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, int> requests_;
};

// A Shoutcast-style server: every connection is answered with `head` (an
// "ICY" status line and headers) and two seconds of silence as Sun audio, then
// kept open until the server goes.
class IcyServer final {
  public:
    // Binding port 0 on loopback lets the kernel choose a free port, and getsockname reads it back
    // into port_. The stop_ pipe lets the destructor wake Serve's poll.
    explicit IcyServer(std::string head) : head_(std::move(head)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
        ::pipe2(stop_, O_CLOEXEC);
        thread_ = std::thread([this] { Serve(); });
    }
    IcyServer(const IcyServer&) = delete;
    IcyServer& operator=(const IcyServer&) = delete;
    // Closing the write end makes the read end readable, which ends Serve's loop. Only then is the
    // thread joined and the other descriptors closed, so Serve never polls a closed descriptor.
    ~IcyServer() {
        ::close(stop_[1]);
        thread_.join();
        ::close(stop_[0]);
        ::close(listener_);
    }
    [[nodiscard]] std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/";
    }

  private:
    // Reads one chunk of each request without parsing it and sends the whole answer in one send.
    // The socket then stays in clients, still open, so the player sees a stream that has not
    // ended; all of them are closed only on stop.
    void Serve() {
        std::vector<int> clients;
        for (;;) {
            pollfd waits[] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            // The stop pipe wins: if it is ready the loop ends even when a connection is also
            // waiting. A failing poll ends the loop too.
            if (::poll(waits, 2, -1) <= 0 || waits[1].revents)
                break;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            clients.push_back(client);
            char request[4096];
            [[maybe_unused]] auto got = ::recv(client, request, sizeof request, 0);
            // Sun audio: magic, data offset, unknown length, 16-bit linear, 8000 Hz, mono.
            const unsigned char sun[] = {'.',  's',  'n',  'd',  0, 0, 0, 24,
                                         0xff, 0xff, 0xff, 0xff, 0, 0, 0, 3,
                                         0,    0,    0x1f, 0x40, 0, 0, 0, 1};
            // The body is head_, the 24-byte Sun header, then 2 s × 8000 samples × 2 bytes = 32000
            // zero bytes of silence.
            const std::string answer = head_ +
                                       std::string(reinterpret_cast<const char*>(sun), sizeof sun) +
                                       std::string(2 * 8000 * 2, '\0');
            [[maybe_unused]] auto sent = ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        for (int client : clients)
            ::close(client);
    }

    std::string head_;
    int listener_ = -1;
    int port_ = 0;
    // Serve watches [0]; the destructor closes [1] to signal the stop.
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

// The states in which the player has stopped working on an address. Transitioning, Buffering and
// Playing do not count.
bool Settled(int state) {
    return state == wmppsReady || state == wmppsStopped || state == wmppsMediaEnded;
}

// Waits until `path` was asked for and the player gave up on the address.
::testing::AssertionResult PlayUntilItGivesUp(MediaPlayer& player, const HostileServer& server,
                                              const std::string& url, const std::string& path) {
    // The request deadline is kStateLimit after Play. The settle wait that follows has its own
    // limit, inside WaitForState.
    player.SetURL(url);
    player.Play();
    const auto deadline = std::chrono::steady_clock::now() + test::kStateLimit;
    // The request must be seen first. Otherwise a player that settled before asking would pass
    // without ever having received the server's answer.
    while (server.Requests(path) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << path << " was never asked for";
        std::this_thread::sleep_for(20ms);
    }
    return WaitForState(player, Settled);
}

// Polls every 20 ms for up to kStateLimit, because the line can be written on another thread after
// the player has settled.
bool LogSoonContains(const test::CapturedLog& log, std::string_view piece) {
    const auto deadline = std::chrono::steady_clock::now() + test::kStateLimit;
    while (!log.Contains(piece)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Checks the canary itself. Made and dropped with no reader, it reports false; after one open for
// reading, it reports true. Without this, a canary that missed readers would let every case below
// pass.
TEST(FifoCanary, NoticesAReaderAndNotItsOwnEnd) {
    test::TempDir dir;
    {
        FifoCanary canary(dir.Path() / "quiet");
        EXPECT_FALSE(canary.Opened());
    }
    FifoCanary canary(dir.Path() / "read");
    const int fd = ::open(canary.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(canary.Opened());
}

TEST(LocalFileCanary, NoRedirectPlaylistEntryOrHlsReferenceOpensALocalFile) {
    test::TempDir dir;
    HostileServer server;
    const struct {
        const char* what;
        std::string scheme;     // of the address the player is given
        std::string start;      // the path given to the player
        std::string finalPath;  // the request that names the local file
        bool redirect;          // the local file is named by a redirect
    } cases[] = {
        {"a redirect", "http", "/moved", "/moved", true},
        {"a redirect after a redirect", "http", "/hop", "/moved", true},
        {"an mmsh redirect", "mmsh", "/moved", "/moved", true},
        {"an .m3u entry", "http", "/local.m3u", "/local.m3u", false},
        {"an .m3u entry that redirects", "http", "/via.m3u", "/moved", true},
        {"a .pls entry", "http", "/local.pls", "/local.pls", false},
        {"an HLS media segment", "http", "/segment.m3u8", "/segment.m3u8", false},
        {"an HLS variant playlist", "http", "/master.m3u8", "/master.m3u8", false},
        {"an HLS segment that redirects", "http", "/redirected.m3u8", "/moved", true},
    };
    // Gives each case its own pipe, canary0 to canary8, so each case checks only its own pipe.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FifoCanary canary(dir.Path() / ("canary" + std::to_string(n++)));
        const std::string local = "file://" + canary.Path().string();
        // An HLS media playlist head up to its one segment line. The cases add either the pipe's
        // file address or the relative /moved as that segment, then end the list.
        const std::string hls =
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
            "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n";
        // Every answer is registered again on each pass, since the answers name this case's pipe.
        // /hop redirects relatively to /moved, and /via.m3u lists this server's own /moved. Those
        // cases reach the file address only through a second step.
        server.Answer_("/moved", {302, "", "", local});
        server.Answer_("/hop", {301, "", "", "/moved"});
        server.Answer_("/local.m3u", {200, "audio/x-mpegurl", "#EXTM3U\n" + local + "\n"});
        server.Answer_("/via.m3u",
                       {200, "audio/x-mpegurl", "#EXTM3U\n" + server.Url("/moved") + "\n"});
        server.Answer_("/local.pls", {200, "audio/x-scpls",
                                      "[playlist]\nNumberOfEntries=1\nFile1=" + local + "\n"});
        server.Answer_("/segment.m3u8",
                       {200, "application/vnd.apple.mpegurl", hls + local + "\n#EXT-X-ENDLIST\n"});
        server.Answer_("/master.m3u8",
                       {200, "application/vnd.apple.mpegurl",
                        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\n" + local + "\n"});
        server.Answer_("/redirected.m3u8",
                       {200, "application/vnd.apple.mpegurl", hls + "/moved\n#EXT-X-ENDLIST\n"});

        // Made before the player, so the whole run of this case's player falls within the captured
        // span.
        test::CapturedLog log;
        auto player = test::MakeQuietPlayer();
        ASSERT_TRUE(player);
        EXPECT_TRUE(
            PlayUntilItGivesUp(*player, server, server.Url(c.start, c.scheme), c.finalPath));
        if (c.redirect) {
            // The player may settle between a playlist and its entry, before the
            // entry's answer has reached the gateway; the refusal comes with that answer.
            EXPECT_TRUE(LogSoonContains(log, "refused the redirect")) << log.Text();
        }
        // The player is released before the pipe is checked, so any open it might still make comes
        // before Opened is read.
        player.reset();
        EXPECT_FALSE(canary.Opened()) << "the player opened " << canary.Path();
    }
}

// The positive counterpart: a relative 307 to /elsewhere and then a 302 to the station are
// followed. Afterwards URL() still gives the address the player was handed, and the station sees
// exactly one connection.
TEST(LocalFileCanary, RedirectsBetweenWebAddressesAreFollowed) {
    AudioStreamServer station;
    HostileServer server;
    server.Answer_("/elsewhere", {302, "", "", station.Url()});
    server.Answer_("/relative", {307, "", "", "/elsewhere"});
    auto player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    player->SetURL(server.Url("/relative"));
    player->Play();
    EXPECT_TRUE(WaitForState(*player, wmppsPlaying));
    EXPECT_EQ(player->URL(), server.Url("/relative"));
    EXPECT_EQ(station.Connections(), 1);
}

// The first block shows that an ICY 200 answer with audio/basic plays. So the refusal in the
// second block is tied to the 302, not to ICY answers as such.
TEST(LocalFileCanary, AShoutcastAnswerPlaysAndItsRedirectIsRefused) {
    {
        IcyServer station("ICY 200 OK\r\ncontent-type: audio/basic\r\n\r\n");
        auto player = test::MakeQuietPlayer();
        ASSERT_TRUE(player);
        player->SetURL(station.Url());
        player->Play();
        EXPECT_TRUE(WaitForState(*player, wmppsPlaying));
    }
    test::TempDir dir;
    test::CapturedLog log;
    FifoCanary canary(dir.Path() / "canary");
    // Every connection to this station gets an ICY 302 whose Location is the pipe's file address.
    IcyServer hostile("ICY 302 Found\r\nLocation: file://" + canary.Path().string() + "\r\n\r\n");
    auto player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    player->SetURL(hostile.Url());
    player->Play();
    std::vector<int> seen;
    // Waits for any state other than Transitioning.
    EXPECT_TRUE(WaitForState(
        *player, [](int state) { return state != wmppsTransitioning; }, &seen));
    player.reset();
    EXPECT_FALSE(canary.Opened());
    EXPECT_TRUE(log.Contains("refused the redirect")) << log.Text();
}

// The monitor's view of a station: what played and whether the station failed.
class Outcomes final : public PlayMonitorView, public StationOutcomes {
  public:
    // The view callbacks this test does not use do nothing.
    void ShowTrace(const std::string&) override {}
    void ShowReconnecting(const std::string&, bool) override {}
    // Gives no remembered address for any station.
    std::optional<std::string> AddressThatWorked(const std::string&) override {
        return std::nullopt;
    }
    // Keeps only the last address that played. The monitor thread writes it while the test thread
    // polls Played(), hence the lock.
    void Succeeded(const std::string&, const std::string& url) override {
        std::lock_guard lock(mutex_);
        played_ = url;
    }
    // failed_ is atomic, so no lock is taken here.
    void Failed(const std::string&) override { failed_ = true; }

    [[nodiscard]] std::string Played() const {
        std::lock_guard lock(mutex_);
        return played_;
    }
    [[nodiscard]] bool StationFailed() const { return failed_.load(); }

  private:
    mutable std::mutex mutex_;
    std::string played_;
    std::atomic<bool> failed_{false};
};

// The refused redirect must count as a failed attempt. The monitor should then move to the
// alternative well within the 8 s attemptLimit, without reporting the station as failed.
TEST(LocalFileCanary, ARefusedRedirectIsAFailedAttemptAndTheAlternativePlays) {
    test::TempDir dir;
    FifoCanary canary(dir.Path() / "canary");
    HostileServer server;
    server.Answer_("/moved", {302, "", "", "file://" + canary.Path().string()});
    AudioStreamServer alternative;
    test::CapturedLog log;

    Session session;
    std::shared_ptr<MediaPlayer> player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    auto outcomes = std::make_shared<Outcomes>();
    PlayMonitorTiming timing;
    timing.switchPause = 50ms;
    timing.attempts.attemptLimit = 8s;  // the refusal must fail the attempt, not the limit
    PlayMonitorSources sources;
    sources.outcomes = outcomes;
    // Gives the one alternative station for any station id.
    sources.alternatives = [&](const std::string&) {
        return std::vector<std::string>{alternative.Url()};
    };
    // The run flag is set before the worker starts. The play request is made only after the worker
    // is running, with PlayRequestState set last, once the id and URL it refers to are in place.
    session.PlayWorkerRun = RunFlag::Run;
    auto monitor = std::make_shared<TPlayThread>(session, player, outcomes, timing, sources);
    ASSERT_TRUE(session.PlayWorker.Start(monitor).ok());
    // Taken before the request, so the later check measures the whole time to the alternative
    // against attemptLimit.
    const auto started = std::chrono::steady_clock::now();
    session.CurrentStationId = std::string("9");
    session.CurrentUrl = server.Url("/moved");
    session.PlayRequestState = PlayRequest::Play;

    // Twice kStateLimit covers both the refused attempt and the start of the alternative.
    const auto deadline = started + 2 * test::kStateLimit;
    while (outcomes->Played().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(outcomes->Played(), alternative.Url());
    EXPECT_LT(std::chrono::steady_clock::now() - started, timing.attempts.attemptLimit)
        << "the refused address waited for the attempt limit instead of failing";
    EXPECT_FALSE(outcomes->StationFailed());
    EXPECT_GE(server.Requests("/moved"), 1);  // libVLC asks a failing server twice
    EXPECT_TRUE(log.Contains("refused the redirect")) << log.Text();

    // The worker is stopped and awaited before the pipe is read, so the monitor can no longer be
    // trying the address.
    session.PlayWorkerRun = RunFlag::AskedToStop;
    EXPECT_TRUE(monitor->WaitFinished(test::kStateLimit));
    EXPECT_FALSE(canary.Opened());
}

}  // namespace
}  // namespace korvale
