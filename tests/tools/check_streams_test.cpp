// tools/check_streams against loopback servers: what each kind of address
// gives, the lists it reads and rewrites, and the program as a keeper runs it.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "alt_addresses.h"
#include "answer_kind.h"
#include "audio_stream_server.h"
#include "file_descriptor.h"
#include "probe_report.h"
#include "station_addresses.h"
#include "stream_probe.h"
#include "temp_dir.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::AudioStreamServer;

// libcurl's global set-up once for the whole test program, before any thread.
class CurlEnvironment : public testing::Environment {
  public:
    // A failed global set-up is reported as a fatal failure of the environment. TearDown releases
    // libcurl once every test has run.
    void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK); }
    void TearDown() override { curl_global_cleanup(); }
};
// Registering from a namespace-scope initializer adds the environment before the tests run; gtest
// takes ownership of the object.
const auto* const kCurl = testing::AddGlobalTestEnvironment(new CurlEnvironment);

// ---- answer kinds -------------------------------------------------------

struct KindCase {
    // The Content-Type header as a server might send it: any case, with or without parameters.
    const char* contentType;
    // The first body bytes the classifier sees; empty when the server sent none.
    std::string firstBytes;
    AnswerKind kind;
};

// The cases fix the order of decisions. A body that opens like an HTML page, even after leading
// line ends, wins over any content type. Otherwise the case-insensitive media type decides, so
// text/plain stays Other even with playlist bytes. Octet-stream counts as audio only when bytes
// came, and an empty type is Other.
const KindCase kKindCases[] = {
    {"audio/mpeg", "\xFF\xFB\x90\x00", AnswerKind::Audio},
    {"Audio/AAC; charset=binary", "\xFF\xF1", AnswerKind::Audio},
    {"audio/basic", ".snd", AnswerKind::Audio},
    {"application/ogg", "OggS", AnswerKind::Audio},
    {"application/octet-stream", "ID3", AnswerKind::Audio},
    {"application/octet-stream", "", AnswerKind::Other},
    {"application/vnd.apple.mpegurl", "#EXTM3U\n", AnswerKind::Playlist},
    {"application/x-mpegURL", "#EXTM3U\n", AnswerKind::Playlist},
    {"audio/mpegurl", "#EXTM3U\n", AnswerKind::Playlist},
    {"audio/x-mpegurl", "#EXTM3U\n", AnswerKind::Playlist},
    {"text/html; charset=utf-8", "anything", AnswerKind::Html},
    {"application/xhtml+xml", "<?xml?>", AnswerKind::Html},
    {"audio/mpeg", "\r\n<!DOCTYPE html><html>", AnswerKind::Html},
    {"application/vnd.apple.mpegurl", "<HTML><BODY>login", AnswerKind::Html},
    {"application/octet-stream", "<html lang=zh>", AnswerKind::Html},
    {"text/plain", "#EXTM3U\n", AnswerKind::Other},
    {"image/gif", "GIF89a", AnswerKind::Other},
    {"", "\xFF\xFB", AnswerKind::Other},
};

TEST(AnswerKind, TellsAudioAndPlaylistsFromPagesAndOtherFiles) {
    for (const auto& c : kKindCases) {
        // Each case is checked on its own, so one failure still runs the rest, and the message
        // shows the type and bytes.
        EXPECT_EQ(ClassifyAnswer(c.contentType, c.firstBytes), c.kind)
            << c.contentType << " / " << c.firstBytes;
    }
    // MediaType trims spaces, drops the parameters after ';' and lowers the case.
    EXPECT_EQ(MediaType(" Audio/MPEG ; charset=x"), "audio/mpeg");
}

// ---- loopback servers ---------------------------------------------------

// Fixed answers on 127.0.0.1: path -> status, content type, body.
class PageServer final {
  public:
    // One fixed answer. location is sent as a Location header only when it is not empty.
    struct Page {
        Page(int status, std::string contentType, std::string body, std::string location = {})
            : status(status),
              contentType(std::move(contentType)),
              body(std::move(body)),
              location(std::move(location)) {}
        int status;
        std::string contentType;
        std::string body;
        std::string location;  // for a redirect
    };

    explicit PageServer(std::map<std::string, Page> pages) : pages_(std::move(pages)) {
        // With SIGPIPE ignored, a client that hangs up in the middle of an answer cannot end the
        // test process.
        std::signal(SIGPIPE, SIG_IGN);
        // Idle kept-alive connections are dropped after one second.
        server_.set_keep_alive_timeout(1);
        // The pattern matches every path, so the handler alone chooses between a stored page and
        // the 404.
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            const auto page = pages_.find(request.path);
            if (page == pages_.end()) {
                response.status = 404;
                response.set_content("<html><body>Not Found</body></html>", "text/html");
                return;
            }
            response.status = page->second.status;
            if (!page->second.location.empty())
                response.set_header("Location", page->second.location);
            // The body is sent as stored, an empty body included, under the stored content type.
            response.set_content(page->second.body, page->second.contentType.c_str());
        });
        // bind_to_any_port picks a free port and returns it, and Url builds addresses from it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() reaches only a running loop; httplib has no signal for it.
        for (int i = 0; i < 10000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(1ms);
    }
    // stop() must come before join(), because the thread returns from listen_after_bind only once
    // the server is stopped.
    ~PageServer() {
        server_.stop();
        thread_.join();
    }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Any path can be asked for; one not among the pages gives the 404 page.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    // Only read by the server thread's handler and never changed after construction, so it needs
    // no lock.
    std::map<std::string, Page> pages_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Answers every connection with `answer` and closes it: for answers that no
// HTTP server library writes, like a Shoutcast server's "ICY 200 OK".
class RawAnswerServer final {
  public:
    explicit RawAnswerServer(std::string answer)
        : answer_(std::move(answer)), listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        std::signal(SIGPIPE, SIG_IGN);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname reads and writes length, so it must start as the size of the address.
        socklen_t length = sizeof address;
        if (listener_.Get() < 0 ||
            ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_.Get(), 8) != 0 ||
            ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        // sin_port comes in network byte order.
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawAnswerServer() {
        // The flag covers a connection accepted just before the shutdown: Serve answers it, then
        // sees the flag and ends.
        stopping_ = true;
        // Wakes the accept() below.
        ::shutdown(listener_.Get(), SHUT_RDWR);
        thread_.join();
    }
    RawAnswerServer(const RawAnswerServer&) = delete;
    RawAnswerServer& operator=(const RawAnswerServer&) = delete;

    // The path is always "/", and the request's contents are never looked at.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    // Handles one client at a time. It reads until the blank line that ends the request head, or
    // until the client stops sending, then sends the whole answer once and closes when client
    // leaves scope.
    void Serve() {
        while (!stopping_) {
            FileDescriptor client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            // After the destructor's shutdown, accept fails and the thread ends here.
            if (client.Get() < 0)
                return;
            std::string request;
            char buffer[1024];
            // A request head can arrive in several pieces, so the search runs over everything
            // received so far.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client.Get(), buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            (void)!::send(client.Get(), answer_.data(), answer_.size(), MSG_NOSIGNAL);
        }
    }

    std::string answer_;
    FileDescriptor listener_;
    // Written by the destructor's thread and read by Serve's thread, hence atomic.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    // Set in the constructor before the thread starts, and read only by Url.
    int port_ = 0;
};

// ---- one address at a time ----------------------------------------------

struct ProbeCase {
    // A label shown by PrintTo when a case fails.
    const char* name;
    std::string url;
    // Whether any answer came at all; the refusing and silent servers give false.
    bool answered;
    // The expected HTTP status, 0 where no answer came. The ICY status line is expected to give
    // 200.
    long status;
    bool working;
    std::string errorPart;  // expected in the error; empty when working
};

// Lets gtest print a case as its name and address in SCOPED_TRACE and failure messages instead of
// as raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name << " " << c.url;
}

// The limit for each probe. It is also the least time the first test can take, since the silent
// server is waited on that long.
constexpr auto kLimit = 4s;

// The servers are shared by every test of the suite: they are started once in SetUpTestSuite and
// stopped in TearDownTestSuite.
class StreamProbe : public testing::Test {
  protected:
    // stream_ must exist before the page map is built, because /moved redirects to stream_->Url().
    static void SetUpTestSuite() {
        stream_ = std::make_unique<AudioStreamServer>();
        refusing_ = std::make_unique<AudioStreamServer>(
            AudioStreamServer::Options{.mode = AudioStreamServer::Mode::Refuse});
        silent_ = std::make_unique<AudioStreamServer>(
            AudioStreamServer::Options{.mode = AudioStreamServer::Mode::Silent});
        // /disguised.mp3 claims audio but its body opens like an HTML page after a line end. /gone
        // pairs an audio type with status 410, and /moved is a 302 to the working stream.
        pages_ = std::make_unique<PageServer>(std::map<std::string, PageServer::Page>{
            {"/index.html", {200, "text/html", "<!DOCTYPE html><html><body>Radio</body></html>"}},
            {"/disguised.mp3", {200, "audio/mpeg", "\n<html><head><title>Login</title>"}},
            {"/live.m3u8",
             {200, "application/vnd.apple.mpegurl", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n"}},
            {"/raw", {200, "application/octet-stream", std::string("\xFF\xFB\x90\x00", 4)}},
            {"/empty", {200, "application/octet-stream", ""}},
            {"/notes.txt", {200, "text/plain", "not a stream"}},
            {"/moved", {302, "text/html", "", stream_->Url()}},
            {"/gone", {410, "audio/mpeg", "\xFF\xFB"}},
        });
        // Answers with an ICY status line, a name and an audio content type, then 512 body bytes,
        // and closes the connection.
        icy_ = std::make_unique<RawAnswerServer>(
            std::string("ICY 200 OK\r\nicy-name:Test\r\ncontent-type:audio/mpeg\r\n\r\n") +
            std::string(512, '\xFF'));
    }
    // Stops the servers in the reverse order of their creation.
    static void TearDownTestSuite() {
        icy_.reset();
        pages_.reset();
        silent_.reset();
        refusing_.reset();
        stream_.reset();
    }

    // Built at run time because the addresses depend on the ports the servers got. The last two
    // cases need no server and expect no answer, with the error naming why the address was not
    // probed.
    static std::vector<ProbeCase> Cases() {
        return {
            {"WorkingStream", stream_->Url(), true, 200, true, ""},
            {"IcyStream", icy_->Url(), true, 200, true, ""},
            {"PlaylistOfTheStream", stream_->PlaylistUrl(), true, 200, true, ""},
            {"HlsPlaylist", pages_->Url("/live.m3u8"), true, 200, true, ""},
            {"OctetStreamWithData", pages_->Url("/raw"), true, 200, true, ""},
            {"RedirectToTheStream", pages_->Url("/moved"), true, 200, true, ""},
            {"NotFound", pages_->Url("/no/such/stream"), true, 404, false, "HTTP 404"},
            {"GoneWithAnAudioType", pages_->Url("/gone"), true, 410, false, "HTTP 410"},
            {"RefusedPort", refusing_->Url(), false, 0, false, "connect"},
            {"AcceptsAndNeverAnswers", silent_->Url(), false, 0, false, "time limit"},
            {"HtmlPage", pages_->Url("/index.html"), true, 200, false, "HTML"},
            {"HtmlPageClaimingAudio", pages_->Url("/disguised.mp3"), true, 200, false, "HTML"},
            {"OctetStreamWithoutData", pages_->Url("/empty"), true, 200, false, "no data"},
            {"PlainText", pages_->Url("/notes.txt"), true, 200, false, "not audio (text/plain)"},
            {"RtmpIsNotOpened", "rtmp://127.0.0.1/live", false, 0, false, "not checked"},
            {"NotAStreamAddress", "file:///etc/passwd", false, 0, false, "not a stream address"},
        };
    }

    // static inline lets the members be defined in the class, and unique_ptr lets
    // TearDownTestSuite stop each server at a chosen point.
    static inline std::unique_ptr<AudioStreamServer> stream_;
    static inline std::unique_ptr<AudioStreamServer> refusing_;
    static inline std::unique_ptr<AudioStreamServer> silent_;
    static inline std::unique_ptr<PageServer> pages_;
    static inline std::unique_ptr<RawAnswerServer> icy_;
};

// All cases go through one call, four at a time, and the results must come back in the order the
// addresses were given.
TEST_F(StreamProbe, ReportsWhatEachKindOfAddressGives) {
    const auto cases = Cases();
    std::vector<std::string> urls;
    for (const auto& c : cases)
        urls.push_back(c.url);
    const auto started = std::chrono::steady_clock::now();
    // At most four probes run at once, each with a 4 second limit.
    const auto results = ProbeAddresses(urls, {.parallel = 4, .timeLimit = kLimit});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& result = results[i];
        SCOPED_TRACE(testing::PrintToString(c));
        EXPECT_EQ(result.answered, c.answered) << result.error;
        EXPECT_EQ(result.httpStatus, c.status);
        EXPECT_EQ(result.working, c.working) << result.error;
        // seconds is set exactly when the address works, and then lies in [0, limit).
        EXPECT_EQ(result.seconds.has_value(), c.working);
        if (c.working) {
            EXPECT_EQ(result.error, "");
            EXPECT_FALSE(result.contentType.empty());
            EXPECT_GE(*result.seconds, 0.0);
            EXPECT_LT(*result.seconds, std::chrono::duration<double>(kLimit).count());
        } else {
            EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
        }
    }
    // The plain AudioStreamServer answers with the content type audio/basic.
    EXPECT_EQ(results[0].contentType, "audio/basic");
    // The silent server is given its whole time limit.
    EXPECT_GE(took, kLimit);
}

// With parallel 1 the probe times add up. Three addresses at a 60 s limit each would take about
// three minutes, so staying under 30 s shows each probe ends early.
TEST_F(StreamProbe, LeavesAStreamThatNeverEndsAsSoonAsItsFirstBytesCame) {
    const std::vector<std::string> urls{stream_->Url(), icy_->Url(), stream_->Url()};
    const auto started = std::chrono::steady_clock::now();
    const auto results = ProbeAddresses(urls, {.parallel = 1, .timeLimit = 60s});
    const auto took = std::chrono::steady_clock::now() - started;
    for (const auto& result : results)
        EXPECT_TRUE(result.working) << result.error;
    // Kept open, each stream would hold the check for its whole minute.
    EXPECT_LT(took, 30s);
}

// The check runs on another thread so that this one can watch the server. The 6 s wait is shorter
// than the 8 s limit, so the third connection can arrive in time only if three probes run at once.
TEST_F(StreamProbe, OpensSeveralAddressesAtOnce) {
    // Three servers that never answer, three at a time: all three are asked
    // before the first one's time limit is hit.
    const AudioStreamServer silent({.mode = AudioStreamServer::Mode::Silent});
    const std::vector<std::string> urls(3, silent.Url());
    auto probing = std::async(
        std::launch::async, [&] { return ProbeAddresses(urls, {.parallel = 3, .timeLimit = 8s}); });
    EXPECT_TRUE(silent.WaitForConnections(3, 6s));
    // get() waits until all three probes have hit their limit.
    for (const auto& result : probing.get())
        EXPECT_NE(result.error.find("time limit"), std::string::npos) << result.error;
}

// ---- the lists ------------------------------------------------------------

constexpr std::string_view kStationHeader =
    "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n";

// Builds a station list row with the given id, raw name bytes and address as the sixth field, the
// other fields fixed. The row ends in LF while kStationHeader ends in CR LF.
std::string StationRow(const std::string& id, const std::string& nameGbk, const std::string& url) {
    return id + "|" + nameGbk + "|En|1|1|" + url + "|0|10|0|0|2001\n";
}

// 亅 in GBK ends in the byte of "|".
const std::string kBarByteNameGbk = "\x81\x7C";
// 中文 in GBK.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";

// Rows of the station list give the order, names and first addresses. The alternative list adds
// addresses behind each station's own address in file order, leaving out one already present.
// Problems become notes instead of failures.
TEST(StationLists, JoinEachStationsAlternativesAfterItsOwnAddress) {
    test::TempDir dir;
    dir.Write("channel_list.txt", std::string(kStationHeader) +
                                      StationRow("1", kBarByteNameGbk, "http://a/1") +
                                      StationRow("2", kChineseGbk, "http://b/1") +
                                      StationRow("1", "Again", "http://a/again"));
    dir.Write("channel_alt.txt",
              "id|url\r\n1|http://a/2\n1|http://a/1\n9|http://z/1\nbad row\n1|http://a/3\n");
    const auto lists =
        LoadStationLists(dir.Path() / "channel_list.txt", dir.Path() / "channel_alt.txt");
    // ok() and message() report failure, and -> reaches the loaded lists.
    ASSERT_TRUE(lists.ok()) << lists.message();
    const auto& stations = lists->stations;
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[0].id, "1");
    // The GBK name comes back as UTF-8. A name whose last byte equals the separator byte must
    // still be read as one field.
    EXPECT_EQ(stations[0].name, "亅");
    EXPECT_TRUE(stations[0].inStationList);
    // The second row with id 1 adds no address, and the alternative a/1, which repeats the own
    // address, is left out: a/2 and a/3 follow in file order.
    EXPECT_EQ(stations[0].urls,
              (std::vector<std::string>{"http://a/1", "http://a/2", "http://a/3"}));
    EXPECT_EQ(stations[1].name, "中文");
    EXPECT_EQ(stations[1].urls, (std::vector<std::string>{"http://b/1"}));
    // An id that only the alternative list knows is still checked.
    EXPECT_EQ(stations[2].id, "9");
    EXPECT_FALSE(stations[2].inStationList);
    EXPECT_EQ(stations[2].urls, (std::vector<std::string>{"http://z/1"}));
    // One note names the alternative file and one the repeated id; neither stops the load.
    EXPECT_NE(lists->notes.find("channel_alt.txt"), std::string::npos) << lists->notes;
    EXPECT_NE(lists->notes.find("repeat an id"), std::string::npos) << lists->notes;
}

// Loading fails for a list without the station columns, a missing station list or a missing
// alternative list. A good station list alone loads with no notes.
TEST(StationLists, NeedTheStationListsColumnsAndReadableFiles) {
    test::TempDir dir;
    // A list whose header has other columns than a station list.
    dir.Write("area_list.txt", "id|name|name_en|parent\r\n2001|x|State|0\n");
    dir.Write("channel_list.txt", std::string(kStationHeader) + StationRow("1", "A", "http://a"));
    const auto notStations = LoadStationLists(dir.Path() / "area_list.txt", std::nullopt);
    EXPECT_FALSE(notStations.ok());
    EXPECT_FALSE(LoadStationLists(dir.Path() / "missing.txt", std::nullopt).ok());
    EXPECT_FALSE(
        LoadStationLists(dir.Path() / "channel_list.txt", dir.Path() / "missing_alt.txt").ok());
    const auto alone = LoadStationLists(dir.Path() / "channel_list.txt", std::nullopt);
    ASSERT_TRUE(alone.ok());
    EXPECT_EQ(alone->stations.size(), 1u);
    EXPECT_EQ(alone->notes, "");
}

struct ReorderCase {
    const char* name;
    std::vector<std::string> urls;
    // One flag per address, in the same order as urls.
    std::vector<bool> working;
    std::vector<std::string> expected;
};

// Only the first working address moves to the front, and the rest keep their order behind it. With
// none working, or only one address, nothing moves. For example, a, b, c with only c working gives
// c, a, b.
TEST(StationLists, PutEachStationsFirstWorkingAddressFirst) {
    const ReorderCase cases[] = {
        {"FirstWorks", {"a", "b", "c"}, {true, true, false}, {"a", "b", "c"}},
        {"SecondWorks", {"a", "b", "c"}, {false, true, true}, {"b", "a", "c"}},
        {"LastWorks", {"a", "b", "c"}, {false, false, true}, {"c", "a", "b"}},
        {"NoneWorks", {"a", "b", "c"}, {false, false, false}, {"a", "b", "c"}},
        {"OnlyOne", {"a"}, {false}, {"a"}},
    };
    for (const auto& c : cases) {
        // Takes the stations and, for each station, the outcome of each of its addresses in order;
        // only the front station's addresses are compared.
        const auto reordered = PutFirstWorkingFirst({{"1", "n", true, c.urls}}, {c.working});
        EXPECT_EQ(reordered.front().urls, c.expected) << c.name;
    }
}

// Only rows whose first address changed are written anew, and only in their url field: CR LF
// endings, names that are not GBK and blank lines stay as they are. A header without a url column
// is refused.
TEST(StationLists, RewriteOnlyTheUrlFieldOfStationsWhoseAddressChanged) {
    // Rows that stay: a CR LF row, a name that is not GBK, a blank line, and a
    // short last row without line end.
    const std::string unchanged = "2|" + kChineseGbk + "|En|1|1|http://b/1|0|10|0|0|2001\r\n" +
                                  StationRow("3", "\xFF", "http://dead/3") + "\n";
    // Too short to reach the url field, so the row stays even though station 4's address changed.
    const std::string shortRow = "4|D|En|1";
    const std::string list = std::string(kStationHeader) +
                             StationRow("1", kBarByteNameGbk, "http://dead/1") + unchanged +
                             StationRow("5", "E", "http://dead/5") + shortRow;
    const std::vector<StationAddresses> stations = {
        {"1", "亅", true, {"http://alt/1", "http://dead/1"}},
        {"2", "中文", true, {"http://b/1"}},
        {"3", "", true, {"http://dead/3"}},
        {"4", "D", true, {"http://new/4"}},
        {"5", "E", true, {"http://e/a|b"}},
    };
    const auto rewritten = WithStationUrls(list, stations);
    ASSERT_TRUE(rewritten.ok()) << rewritten.message();
    EXPECT_EQ(*rewritten, std::string(kStationHeader) +
                              StationRow("1", kBarByteNameGbk, "http://alt/1") + unchanged +
                              StationRow("5", "E", "http://e/a%7Cb") + shortRow);
    // A list whose header has no url column cannot be rewritten.
    EXPECT_FALSE(WithStationUrls("id|name\r\n1|x\n", stations).ok());
}

// Each station's first address belongs to the station list and is left out here, so a station with
// one address gives no entry. A station absent from the station list keeps all of its addresses,
// and stations keep their order.
TEST(StationLists, GiveTheAlternativesAfterTheStationListsAddress) {
    const std::vector<StationAddresses> stations = {
        {"2", "B", true, {"http://b/2", "http://b/1"}},
        {"1", "A", true, {"http://a/1"}},
        {"9", "", false, {"http://z/1", "http://z/2"}},
    };
    const AltAddresses expected = {{"2", {"http://b/1"}}, {"9", {"http://z/1", "http://z/2"}}};
    EXPECT_EQ(AlternativesOf(stations), expected);
}

// ---- the report -------------------------------------------------------------

TEST(ProbeReport, HasOneLineOfEightColumnsPerAddress) {
    // Tabs and line ends inside fields become spaces, so each address stays one line of eight
    // columns. Seconds have two decimals (0.4567 gives 0.46), and a result with no answer leaves
    // status, type and seconds empty.
    const std::vector<StationAddresses> stations = {
        {"1", "中文\tFM", true, {"http://a/1", "http://a/2"}},
    };
    ProbeResult dead;
    dead.error = "Failed to connect\nto host";
    ProbeResult live;
    live.answered = true;
    live.httpStatus = 200;
    live.contentType = "audio/mpeg";
    live.working = true;
    live.seconds = 0.4567;
    const auto report = FormatReport(stations, {{dead, live}});
    EXPECT_EQ(report,
              "id\tname\turl\tanswered\thttp_status\tcontent_type\tseconds\terror\n"
              "1\t中文 FM\thttp://a/1\tno\t\t\t\tFailed to connect to host\n"
              "1\t中文 FM\thttp://a/2\tyes\t200\taudio/mpeg\t0.46\t\n");
    // Station 1 works only through its second address, so it counts among the stations on an
    // alternative and not among those without a working address.
    const auto totals = CountResults(stations, {{dead, live}});
    EXPECT_EQ(totals.addresses, 2u);
    EXPECT_EQ(totals.working, 1u);
    EXPECT_EQ(totals.stationsWithoutWorking, 0u);
    EXPECT_EQ(totals.stationsOnAlternative, 1u);
}

// ---- the program --------------------------------------------------------------

struct Run {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program through the shell with stdout and stderr redirected to files in dir, then reads
// both files back. The arguments go to the shell exactly as written.
Run RunCheckStreams(const test::TempDir& dir, const std::string& arguments) {
    const auto out = dir.Path() / "stdout.txt";
    const auto err = dir.Path() / "stderr.txt";
    const std::string command = std::string(KORVALE_CHECK_STREAMS) + " " + arguments + " >" +
                                out.string() + " 2>" + err.string();
    const int status = std::system(command.c_str());
    Run run;
    // std::system returns a wait status. A run that did not exit normally, such as one ended by a
    // signal, is recorded as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = dir.Read("stdout.txt");
    run.err = dir.Read("stderr.txt");
    return run;
}

// Keeps empty fields: two separators in a row give an empty part, and text without any separator
// gives a single part holding all of it.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        // When no separator is left, end is npos and the length passed to substr reaches past the
        // end, so the rest of the text is taken.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The lines of a text that ends with a line end.
std::vector<std::string> Lines(const std::string& text) {
    auto lines = Split(text, '\n');
    // Only the one empty part made by the closing line end is removed; an empty line in the middle
    // of the text is kept.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// The program is run as a keeper would run it, with a report file and a rewrite folder. The
// program must leave the input lists untouched and write the rewritten copies under out/.
TEST(CheckStreamsProgram, ReportsEveryAddressAndRewritesTheListsWithWorkingAddressesFirst) {
    const AudioStreamServer stream;
    const AudioStreamServer refusing({.mode = AudioStreamServer::Mode::Refuse});
    const AudioStreamServer silent({.mode = AudioStreamServer::Mode::Silent});
    const PageServer pages({{"/index.html", {200, "text/html", "<html><body>x</body></html>"}}});
    const std::string missing = pages.Url("/missing.mp3");
    const std::string page = pages.Url("/index.html");

    test::TempDir dir;
    // 1: its own address refused, then a 404, then the working stream.
    // 2: works at once; its alternative never answers.
    // 3: nothing works.
    const std::string stationList =
        std::string(kStationHeader) + StationRow("1", kChineseGbk, refusing.Url()) +
        StationRow("2", kBarByteNameGbk, stream.Url()) + StationRow("3", "Dead", page);
    dir.Write("channel_list.txt", stationList);
    // Station 1 has two alternatives, a 404 and then the playlist. Stations 2 and 3 have one each:
    // the silent server and the 404.
    dir.Write("channel_alt.txt", "id|url\r\n1|" + missing + "\n1|" + stream.PlaylistUrl() + "\n2|" +
                                     silent.Url() + "\n3|" + missing + "\n");
    const auto in = dir.Path();
    // A 3 second limit keeps the silent alternative from holding the run long, and three probes
    // may run at once.
    const auto run = RunCheckStreams(
        dir, "--parallel 3 --time-limit 3 --report " + (in / "report.tsv").string() +
                 " --rewrite " + (in / "out").string() + " " + (in / "channel_list.txt").string() +
                 " " + (in / "channel_alt.txt").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The summary goes to standard error, since the report is written to a file and standard
    // output must stay empty.
    EXPECT_NE(run.err.find("7 addresses of 3 stations checked: 2 working"), std::string::npos)
        << run.err;

    const auto report = Lines(dir.Read("report.tsv"));
    // One header line plus seven address lines, one per address in probe order.
    ASSERT_EQ(report.size(), 8u) << dir.Read("report.tsv");
    EXPECT_EQ(report[0], "id\tname\turl\tanswered\thttp_status\tcontent_type\tseconds\terror");
    // Columns id to content type as given; seconds only where audio came; the
    // error names the failure.
    auto expectLine = [&](std::size_t line, const std::vector<std::string>& start, bool working,
                          const std::string& errorPart) {
        SCOPED_TRACE(report[line]);
        const auto fields = Split(report[line], '\t');
        ASSERT_EQ(fields.size(), 8u);
        // The first six fields must match exactly. The last two are checked only for being empty
        // or not, and for the error fragment.
        EXPECT_EQ(std::vector(fields.begin(), fields.begin() + 6), start);
        EXPECT_EQ(fields[6].empty(), !working);
        EXPECT_EQ(fields[7].empty(), working);
        EXPECT_NE(fields[7].find(errorPart), std::string::npos);
    };
    // The refused address gives no answer, so status and content type are empty, and the error
    // mentions the connection.
    expectLine(1, {"1", "中文", refusing.Url(), "no", "", ""}, false, "connect");
    expectLine(2, {"1", "中文", missing, "yes", "404", "text/html"}, false, "HTTP 404");
    // The playlist is the first working address of station 1; its content type is reported as the
    // server gave it.
    expectLine(3, {"1", "中文", stream.PlaylistUrl(), "yes", "200", "audio/x-mpegurl"}, true, "");
    expectLine(4, {"2", "亅", stream.Url(), "yes", "200", "audio/basic"}, true, "");
    expectLine(5, {"2", "亅", silent.Url(), "no", "", ""}, false, "time limit");
    expectLine(6, {"3", "Dead", page, "yes", "200", "text/html"}, false, "HTML");
    expectLine(7, {"3", "Dead", missing, "yes", "404", "text/html"}, false, "HTTP 404");

    // Station 1 now starts with its playlist; its former addresses follow in
    // their order. Every other byte of the station list is as it was.
    EXPECT_EQ(dir.Read("out/channel_list.txt"),
              std::string(kStationHeader) + StationRow("1", kChineseGbk, stream.PlaylistUrl()) +
                  StationRow("2", kBarByteNameGbk, stream.Url()) + StationRow("3", "Dead", page));
    // Station 1's former first address and the 404 follow in their earlier order. Stations 2 and 3
    // keep their alternatives as they were.
    EXPECT_EQ(dir.Read("out/channel_alt.txt"), "id|url\r\n1|" + refusing.Url() + "\n1|" + missing +
                                                   "\n2|" + silent.Url() + "\n3|" + missing + "\n");
    // The input lists are left alone.
    EXPECT_EQ(dir.Read("channel_list.txt"), stationList);
}

// The report alone goes to standard output, one header plus one line for the single address, and
// no rewritten list is written.
TEST(CheckStreamsProgram, WritesTheReportToStandardOutputWithoutRewriting) {
    const AudioStreamServer stream;
    test::TempDir dir;
    dir.Write("channel_list.txt", std::string(kStationHeader) + StationRow("5", "E", stream.Url()));
    const auto run = RunCheckStreams(dir, (dir.Path() / "channel_list.txt").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    // Seconds and the empty error are left unchecked, since seconds vary between runs.
    EXPECT_TRUE(lines[1].starts_with("5\tE\t" + stream.Url() + "\tyes\t200\t")) << lines[1];
    EXPECT_FALSE(dir.Exists("channel_alt.txt"));
}

TEST(CheckStreamsProgram, RefusesWrongUsageAndUnreadableLists) {
    test::TempDir dir;
    const auto list = (dir.Path() / "channel_list.txt").string();
    dir.Write("channel_list.txt", std::string(kStationHeader));
    struct Case {
        std::string arguments;
        int exitCode;
    };
    // A count of 0, a fraction, a number too large, a limit too small or negative, a missing
    // value, an unknown option and a third list are each usage errors with code 2. A missing list
    // or alternative file gives 1.
    const Case cases[] = {
        {"", 2},
        {"--parallel 0 " + list, 2},
        {"--parallel 2.5 " + list, 2},
        {"--parallel 99999999999999999999999 " + list, 2},
        {"--time-limit 0.0001 " + list, 2},
        {"--time-limit -1 " + list, 2},
        {"--time-limit", 2},
        {"--frobnicate " + list, 2},
        {list + " " + list + " " + list, 2},
        {(dir.Path() / "absent.txt").string(), 1},
        {list + " " + (dir.Path() / "absent_alt.txt").string(), 1},
        {"--help", 0},
        {list, 0},
    };
    for (const auto& c : cases) {
        const auto run = RunCheckStreams(dir, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find("Usage: check_streams"), std::string::npos) << c.arguments;
        }
    }
}

}  // namespace
}  // namespace korvale
