#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "audio_stream_server.h"
#include "player_waits.h"
#include "vlc_player.h"

namespace korvale {
namespace {

using test::AudioStreamServer;

// The playback monitor switches stations (stop, address, play, unmute) while
// the user-interface thread drags the volume, reads the state for the status
// line and starts or stops stations itself. Neither waits for the other, and
// the player comes out of it whole.
TEST(VlcPlayerThreads, CommandsFromTwoThreadsAtOnceLeaveAWorkingPlayer) {
    AudioStreamServer first;
    AudioStreamServer second;
    auto player = test::MakeQuietPlayer();
    ASSERT_TRUE(player);
    player->SetMute(true);

    std::thread monitor([&] {
        for (int i = 0; i < 12; ++i) {
            player->Stop();
            player->SetURL(i % 2 ? first.Url() : second.Url());
            player->Play();
            if (player->Mute())
                player->SetMute(false);
            (void)player->PlayState();
        }
    });
    std::thread window([&] {
        for (int i = 0; i < 400; ++i) {
            player->SetVolume(i % 101);
            int volume = player->Volume();
            EXPECT_TRUE(volume >= 0 && volume <= 100);
            (void)player->PlayState();
            std::string url = player->URL();
            EXPECT_TRUE(url.empty() || url == first.Url() || url == second.Url()) << url;
            if (i % 100 == 50) {
                player->Stop();
                player->SetURL(first.Url());
                player->Play();
            }
        }
    });
    monitor.join();
    window.join();

    player->SetVolume(60);
    player->SetURL(second.Url());
    player->Play();
    EXPECT_TRUE(test::WaitForState(*player, wmppsPlaying));
    EXPECT_EQ(player->Volume(), 60);
    EXPECT_FALSE(player->Mute());
    EXPECT_EQ(player->URL(), second.Url());
}

}  // namespace
}  // namespace korvale
