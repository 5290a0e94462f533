// The player reaches its loopback gateway directly, whatever proxy the
// environment names for the stations.
#include "vlc_proxy_lookup.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "audio_stream_server.h"
#include "player_waits.h"

namespace korvale {
namespace {

using test::AudioStreamServer;

TEST(VlcProxyLookup, KnowsTheAddressesOfThisMachine) {
    const struct {
        const char* url;
        bool loopback;
    } cases[] = {
        {"http://127.0.0.1:8080", true},
        {"https://127.0.0.1", true},
        {"http://127.1.2.3:80/stream", true},
        {"http://localhost:9", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:80", true},
        {"http://10.0.0.1:80", false},
        {"http://example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://127.0.0.1@example.com", false},
        {"http://user:secret@127.0.0.1", false},
        {"http://1270.0.0.1", false},
        {"http://127.0.0.1234", false},
        {"http://127.0.0", false},
        {"http://127..0.1", false},
        {"http://[::2]:80", false},
        {"127.0.0.1:80", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback) << c.url;
}

// Sets an environment variable for the life of the object (the test runs
// before any thread that reads the environment).
class ScopedVariable final {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(VlcProxyLookup, AStationPlaysWhileTheEnvironmentNamesAProxyThatIsNotThere) {
    AudioStreamServer noProxy(AudioStreamServer::Options{.mode = AudioStreamServer::Mode::Refuse});
    AudioStreamServer station;
    // libVLC would send its requests to that proxy; the gateway's own request
    // to the station goes straight there, as no_proxy says.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(noProxy.Port());
    ScopedVariable httpProxy("http_proxy", proxy.c_str());
    ScopedVariable noProxyList("no_proxy", "127.0.0.1");

    auto player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    player->SetURL(station.Url());
    player->Play();
    EXPECT_TRUE(test::WaitForState(*player, wmppsPlaying));
    EXPECT_EQ(station.Connections(), 1);
}

}  // namespace
}  // namespace korvale
