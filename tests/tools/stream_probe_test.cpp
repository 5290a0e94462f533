// check_streams' probe against loopback servers: what each kind of address
// gives, and that several are opened at once.

#include "stream_probe.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "answer_kind.h"
#include "audio_stream_server.h"
#include "curl_global.h"
#include "loopback_pages.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::AudioStreamServer;
using test::PageServer;
using test::RawAnswerServer;

// libcurl's global set-up once for the whole test program, before any thread.
class CurlEnvironment : public testing::Environment {
  public:
    // libcurl is set up once before any test, and the assertion stops the run if that fails.
    // TearDown releases it after the last test.
    void SetUp() override { ASSERT_TRUE(curl_.emplace().Ok()); }
    void TearDown() override { curl_.reset(); }

  private:
    std::optional<CurlGlobal> curl_;
};
// The pointer is kept only so this initializer runs before the tests. gtest owns the environment.
const auto* const kCurl = testing::AddGlobalTestEnvironment(new CurlEnvironment);

struct KindCase {
    const char* contentType;
    std::string firstBytes;
    AnswerKind kind;
};

// Media types match regardless of case and ignore parameters. Octet-stream counts as audio only
// when data came. An HTML start, even after leading line breaks, outranks an audio or playlist
// type. A playlist header under text/plain, and audio bytes with no type, count as Other.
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
        EXPECT_EQ(ClassifyAnswer(c.contentType, c.firstBytes), c.kind)
            << c.contentType << " / " << c.firstBytes;
    }
    // Whitespace is trimmed, the text is lowercased and everything from ";" on is dropped.
    EXPECT_EQ(MediaType(" Audio/MPEG ; charset=x"), "audio/mpeg");
}

struct ProbeCase {
    const char* name;
    std::string url;
    bool answered;
    long status;
    bool working;
    std::string errorPart;  // expected in the error; empty when working
};

// Used through PrintToString in SCOPED_TRACE, so a failure names the case and its address.
void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name << " " << c.url;
}

// The limit for each address, and also the least total time the first test must take.
constexpr auto kLimit = 4s;

class StreamProbe : public testing::Test {
  protected:
    // stream_ is built before pages_ because the "/moved" page's Location is stream_'s address.
    static void SetUpTestSuite() {
        stream_ = std::make_unique<AudioStreamServer>();
        refusing_ = std::make_unique<AudioStreamServer>(
            AudioStreamServer::Options{.mode = AudioStreamServer::Mode::Refuse});
        silent_ = std::make_unique<AudioStreamServer>(
            AudioStreamServer::Options{.mode = AudioStreamServer::Mode::Silent});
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
        // The status line is "ICY 200 OK" instead of HTTP, followed by headers and 512 bytes of
        // data.
        icy_ = std::make_unique<RawAnswerServer>(
            std::string("ICY 200 OK\r\nicy-name:Test\r\ncontent-type:audio/mpeg\r\n\r\n") +
            std::string(512, '\xFF'));
    }
    // Servers are destroyed in the reverse of their construction order.
    static void TearDownTestSuite() {
        icy_.reset();
        pages_.reset();
        silent_.reset();
        refusing_.reset();
        stream_.reset();
    }

    // Built only after SetUpTestSuite, because the addresses carry ports chosen at run time. A
    // redirect is expected to report the final status 200, and a 410 fails even with an audio
    // type.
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

    static inline std::unique_ptr<AudioStreamServer> stream_;
    static inline std::unique_ptr<AudioStreamServer> refusing_;
    static inline std::unique_ptr<AudioStreamServer> silent_;
    static inline std::unique_ptr<PageServer> pages_;
    static inline std::unique_ptr<RawAnswerServer> icy_;
};

TEST_F(StreamProbe, ReportsWhatEachKindOfAddressGives) {
    const auto cases = Cases();
    std::vector<std::string> urls;
    for (const auto& c : cases)
        urls.push_back(c.url);
    const auto started = std::chrono::steady_clock::now();
    // Results are matched to cases by position, so the probe must return them in the order of
    // urls.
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
        // A duration is reported only for working addresses, and it stays below the limit.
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
    // The test expects the default AudioStreamServer to answer with this type.
    EXPECT_EQ(results[0].contentType, "audio/basic");
    // The silent server is given its whole time limit.
    EXPECT_GE(took, kLimit);
}

TEST_F(StreamProbe, LeavesAStreamThatNeverEndsAsSoonAsItsFirstBytesCame) {
    const std::vector<std::string> urls{stream_->Url(), icy_->Url(), stream_->Url()};
    const auto started = std::chrono::steady_clock::now();
    // One address at a time, so if the probe waited for each stream's limit, the three would take
    // 180 seconds.
    const auto results = ProbeAddresses(urls, {.parallel = 1, .timeLimit = 60s});
    const auto took = std::chrono::steady_clock::now() - started;
    for (const auto& result : results)
        EXPECT_TRUE(result.working) << result.error;
    // Kept open, each stream would hold the check for its whole minute.
    EXPECT_LT(took, 30s);
}

TEST_F(StreamProbe, OpensSeveralAddressesAtOnce) {
    // Three servers that never answer, three at a time: all three are asked
    // before the first one's time limit is hit.
    const AudioStreamServer silent({.mode = AudioStreamServer::Mode::Silent});
    // Three copies of one address are probed three at a time with an 8 second limit. The server
    // must see all three connections within 6 seconds, before any limit ends. One at a time, the
    // second connection would only come after 8 seconds.
    const std::vector<std::string> urls(3, silent.Url());
    auto probing = std::async(
        std::launch::async, [&] { return ProbeAddresses(urls, {.parallel = 3, .timeLimit = 8s}); });
    EXPECT_TRUE(silent.WaitForConnections(3, 6s));
    // get() waits for the whole probe, and each address ends at its time limit.
    for (const auto& result : probing.get())
        EXPECT_NE(result.error.find("time limit"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace korvale
