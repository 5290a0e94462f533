// The real player against a loopback station that announces song titles.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "icy_stream_server.h"
#include "player_waits.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::IcyStreamServer;
using test::WaitForState;

// Reads NowPlaying() every 20 ms, as the window's timer would, until it is
// `wanted` or the limit passes.
::testing::AssertionResult WaitForTitle(const MediaPlayer& player, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + test::kStateLimit;
    std::string title = player.NowPlaying();
    while (title != wanted) {
        if (std::chrono::steady_clock::now() >= deadline)
            return ::testing::AssertionFailure() << "the title stayed \"" << title << "\"";
        std::this_thread::sleep_for(20ms);
        title = player.NowPlaying();
    }
    return ::testing::AssertionSuccess();
}

struct StationCase {
    const char* what;
    IcyStreamServer::Options options;
};

TEST(VlcPlayerTitles, ShowsEachTitleTheStationAnnouncesWhilePlayingOn) {
    IcyStreamServer::Options large;
    large.titleBlockBytes = 4080;
    IcyStreamServer::Options oddInterval;
    oddInterval.metaInterval = 1001;  // blocks fall in the middle of the audio's writes
    const StationCase cases[] = {
        {"blocks of the usual size", {}},
        {"blocks of 4080 bytes", large},
        {"an interval that splits the writes", oddInterval},
    };
    for (const StationCase& c : cases) {
        SCOPED_TRACE(c.what);
        IcyStreamServer station(c.options);
        station.SetTitle("周杰伦 - 稻香");
        auto player = test::MakeQuietPlayer();
        ASSERT_TRUE(player);
        player->SetURL(station.Url());
        player->Play();
        ASSERT_TRUE(WaitForTitle(*player, "周杰伦 - 稻香"));
        // One connection carries audio and titles.
        EXPECT_EQ(station.Connections(), 1);
        EXPECT_EQ(station.TitleRequests(), 1);

        // Titles set with a charset reach listeners as numeric references.
        station.SetTitle("&#31291;&#39321; - Don't Stop");
        ASSERT_TRUE(WaitForTitle(*player, "稻香 - Don't Stop"));
        // Zero-length blocks in between leave both title and sound alone.
        const int blocks = station.TitleBlocksSent();
        EXPECT_FALSE(station.WaitForTitleBlocks(blocks + 1, 1500ms));
        EXPECT_EQ(player->NowPlaying(), "稻香 - Don't Stop");
        EXPECT_EQ(player->PlayState(), wmppsPlaying);

        EXPECT_EQ(station.Connections(), 1);

        player->Stop();
        EXPECT_EQ(player->NowPlaying(), "");
    }
}

TEST(VlcPlayerTitles, ShowsNothingForAStationWithoutTitles) {
    IcyStreamServer station;
    auto player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    player->SetURL(station.Url());
    player->Play();
    ASSERT_TRUE(WaitForState(*player, wmppsPlaying));
    EXPECT_EQ(player->NowPlaying(), "");
}

TEST(VlcPlayerTitles, ForgetsTheTitleWhenAnotherStationIsChosen) {
    IcyStreamServer first;
    first.SetTitle("First Song");
    IcyStreamServer second;  // never played: the window's test plays one after another
    auto player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    player->SetURL(first.Url());
    player->Play();
    ASSERT_TRUE(WaitForTitle(*player, "First Song"));
    // libVLC leaks a little when its input is ended while the stream still opens.
    ASSERT_TRUE(WaitForState(*player, wmppsPlaying));
    player->SetURL(second.Url());
    EXPECT_EQ(player->NowPlaying(), "");
}

}  // namespace
}  // namespace korvale
