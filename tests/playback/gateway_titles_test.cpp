// The gateway asks every station for its song titles and hands the player the
// audio alone: what a player reading from the gateway gets, and which titles
// the gateway reports for which playback.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "ascii_case.h"
#include "audio_stream_server.h"
#include "file_descriptor.h"
#include "icy_stream_server.h"
#include "stream_gateway.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::IcyStreamServer;

// Every title the gateway reports, with the playback it belongs to.
class HeardTitles {
  public:
    explicit HeardTitles(StreamGateway& gateway) : gateway_(gateway) {
        gateway.SetTitleListener([this](std::uint64_t playback, const std::string& title) {
            std::lock_guard lock(mutex_);
            heard_.emplace_back(playback, title);
            changed_.notify_all();
        });
    }
    ~HeardTitles() { gateway_.SetTitleListener(nullptr); }

    // Waits until the last title reported is `title`; the whole list otherwise.
    ::testing::AssertionResult WaitForLast(std::uint64_t playback, const std::string& title) {
        std::unique_lock lock(mutex_);
        const bool came = changed_.wait_for(lock, 10s, [&] {
            return !heard_.empty() && heard_.back() == std::pair{playback, title};
        });
        if (came)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "heard:";
        for (const auto& [from, text] : heard_)
            failure << " [" << from << "] \"" << text << "\"";
        return failure;
    }

    // Waits until `title` was reported for `playback` at all.
    ::testing::AssertionResult WaitForAny(std::uint64_t playback, const std::string& title) {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, 10s, [&] {
                return std::ranges::find(heard_, std::pair{playback, title}) != heard_.end();
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << title << "\" never came for " << playback;
    }

  private:
    StreamGateway& gateway_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::uint64_t, std::string>> heard_;
};

// A player's side of one request to the gateway, on a plain socket.
class PlayerConnection {
  public:
    explicit PlayerConnection(const std::string& loopbackUrl)
        : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // "http://127.0.0.1:PORT/stream"
        const auto portStart = loopbackUrl.rfind(':') + 1;
        const auto pathStart = loopbackUrl.find('/', portStart);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(
            std::stoi(loopbackUrl.substr(portStart, pathStart - portStart))));
        timeval timeout{10, 0};
        ::setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        // libVLC's old access asks for titles too; the gateway must not pass that on.
        const std::string request = "GET " + loopbackUrl.substr(pathStart) +
                                    " HTTP/1.1\r\nHost: x\r\nIcy-MetaData: 1\r\n\r\n";
        connected_ = ::send(socket_.Get(), request.data(), request.size(), MSG_NOSIGNAL) ==
                     static_cast<ssize_t>(request.size());
    }

    // The answer's head, then its first `count` body bytes; nullopt when the
    // connection ended or stalled first.
    std::optional<std::string> Head() {
        while (connected_ && received_.find("\r\n\r\n") == std::string::npos && Receive()) {
        }
        const auto end = received_.find("\r\n\r\n");
        if (end == std::string::npos)
            return std::nullopt;
        std::string head = received_.substr(0, end + 4);
        received_.erase(0, end + 4);
        return head;
    }
    std::optional<std::string> Body(std::size_t count) {
        while (received_.size() < count && Receive()) {
        }
        if (received_.size() < count)
            return std::nullopt;
        std::string body = received_.substr(0, count);
        received_.erase(0, count);
        return body;
    }

    // Reads until the gateway ends the answer; how many body bytes came, or
    // nullopt when the connection stalled instead.
    std::optional<std::size_t> ReadToEnd() {
        for (;;) {
            char buffer[4096];
            const auto got = ::recv(socket_.Get(), buffer, sizeof buffer, 0);
            if (got == 0)
                return received_.size();
            if (got < 0)
                return std::nullopt;
            received_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Takes in what has come so far, so that the gateway never waits for us.
    void ReadWhatCame() {
        while (Receive(MSG_DONTWAIT)) {
        }
    }

  private:
    bool Receive(int flags = 0) {
        char buffer[4096];
        const auto got = ::recv(socket_.Get(), buffer, sizeof buffer, flags);
        if (got <= 0)
            return false;
        received_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    FileDescriptor socket_;
    bool connected_ = false;
    std::string received_;
};

bool HasIcyHeader(const std::string& head) {
    for (std::size_t at = head.find("\r\n"); at != std::string::npos;
         at = head.find("\r\n", at + 2)) {
        if (head.size() >= at + 6 && EqualIgnoringAsciiCase(head.substr(at + 2, 4), "icy-"))
            return true;
    }
    return false;
}

struct StationCase {
    const char* what;
    IcyStreamServer::Options options;
};

TEST(GatewayTitles, HandsThePlayerTheAudioAloneAndReportsEveryTitleReadably) {
    IcyStreamServer::Options shoutcast;
    IcyStreamServer::Options http;
    http.icyStatusLine = false;
    IcyStreamServer::Options largest;
    largest.titleBlockBytes = 4080;
    largest.metaInterval = 1001;  // blocks in the middle of the server's writes
    const StationCase stations[] = {
        {"an ICY status line", shoutcast},
        {"an HTTP status line", http},
        {"blocks of 4080 bytes at an odd interval", largest},
    };
    // The bytes stations send, and the text each must give.
    const struct {
        const char* what;
        std::string bytes;
        std::string shown;
    } titles[] = {
        {"UTF-8", "周杰伦 - 稻香", "周杰伦 - 稻香"},
        {"GBK", "\xd6\xdc\xbd\xdc\xc2\xd7\x20\x2d\x20\xb5\xbe\xcf\xe3", "周杰伦 - 稻香"},
        {"Big5", "\xa9\x50\xaa\x4e\xad\xdb\x20\x2d\x20\xbd\x5f\xad\xbb", "周杰倫 - 稻香"},
        {"numeric references", "&#21608;&#26480;&#20262; - &#31291;&#39321;", "周杰伦 - 稻香"},
        {"a quote and a semicolon inside", "Don't Stop; Live", "Don't Stop; Live"},
        {"bytes of no charset", "\xff\xfe\x80 - \xff", ""},
        {"back to a title", "Night", "Night"},
    };
    for (const StationCase& station : stations) {
        SCOPED_TRACE(station.what);
        IcyStreamServer server(station.options);
        auto gateway = StreamGateway::Start();
        ASSERT_TRUE(gateway);
        HeardTitles heard(*gateway);
        const std::uint64_t playback = gateway->BeginPlayback();
        const auto routed = gateway->Route(server.Url());
        ASSERT_TRUE(routed);
        PlayerConnection player(*routed);

        const auto head = player.Head();
        ASSERT_TRUE(head);
        EXPECT_TRUE(head->starts_with("HTTP/1.0 200")) << *head;
        EXPECT_FALSE(HasIcyHeader(*head)) << *head;  // no second connection for titles
        for (const auto& title : titles) {
            SCOPED_TRACE(title.what);
            server.SetTitle(title.bytes);
            EXPECT_TRUE(heard.WaitForLast(playback, title.shown));
            player.ReadWhatCame();
        }
        // The audio the server sent, byte for byte, without a metadata block.
        const std::size_t audioBytes = 20'000;
        const auto body = player.Body(audioBytes);
        ASSERT_TRUE(body);
        const std::string sent = IcyStreamServer::AudioBytes(audioBytes);
        const auto differ = std::ranges::mismatch(*body, sent).in1 - body->begin();
        EXPECT_EQ(differ, static_cast<std::ptrdiff_t>(audioBytes)) << "the audio differs there";
        EXPECT_EQ(server.Connections(), 1);
        EXPECT_EQ(server.TitleRequests(), 1);
    }
}

TEST(GatewayTitles, TagsEachExchangesTitlesWithThePlaybackItBeganIn) {
    IcyStreamServer server;
    server.SetTitle("First");
    auto gateway = StreamGateway::Start();
    ASSERT_TRUE(gateway);
    HeardTitles heard(*gateway);
    const std::uint64_t first = gateway->BeginPlayback();
    PlayerConnection early(*gateway->Route(server.Url()));
    ASSERT_TRUE(early.Head());
    ASSERT_TRUE(heard.WaitForAny(first, "First"));

    // The player moved on while the earlier exchange still runs: both report
    // the next title, each under its own playback, so the player can tell
    // which one it is listening to.
    const std::uint64_t second = gateway->BeginPlayback();
    EXPECT_NE(second, first);
    PlayerConnection late(*gateway->Route(server.Url()));
    ASSERT_TRUE(late.Head());
    server.SetTitle("Second");
    EXPECT_TRUE(heard.WaitForAny(second, "Second"));
    EXPECT_TRUE(heard.WaitForAny(first, "Second"));
}

// The gateway passes a stream that plays at its pace on in batches; a stream
// whose server cuts it into many small chunks must still arrive at its pace.
TEST(GatewayPacing, AStreamInSmallChunksStillArrivesAtItsPace) {
    test::AudioStreamServer::Options options;
    options.chunkBytes = 200;
    options.endAfter = std::chrono::seconds(6);
    test::AudioStreamServer server(options);
    auto gateway = StreamGateway::Start();
    ASSERT_TRUE(gateway);
    const auto started = std::chrono::steady_clock::now();
    PlayerConnection player(*gateway->Route(server.Url()));
    ASSERT_TRUE(player.Head());
    const auto body = player.ReadToEnd();
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(body);
    // The Sun audio header, then 6 s of 16-bit samples.
    EXPECT_EQ(*body, 24u + 6u * test::AudioStreamServer::kSampleRate * 2u);
    // Six seconds of sound take about six; held back a moment at every
    // chunk, the last three would take more than a minute.
    EXPECT_LT(took, std::chrono::seconds(40));
}

}  // namespace
}  // namespace korvale
