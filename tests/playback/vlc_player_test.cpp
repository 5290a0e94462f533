/*
 * Drives the real libVLC player on the null audio output against loopback stations from
 * AudioStreamServer. The tests check the status codes the player reports, how many connections
 * each station receives, and how the address, volume and mute behave. The VlcPlayerTest fixture
 * makes a fresh player per test, and tests poll PlayState() through WaitForState because the
 * states change on libVLC's own threads. Further tests cover unplayable addresses, destroying a
 * player mid-stream, how CreateVlcPlayer picks its audio output and handles bad arguments, and
 * detecting an output that cannot open.
 */
#include "vlc_player.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_stream_server.h"
#include "player_waits.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::AudioStreamServer;
using test::WaitForState;

class VlcPlayerTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp skips the test body, so each body may dereference player_ without
    // checking it.
    void SetUp() override {
        player_ = test::MakeQuietPlayer();
        ASSERT_TRUE(player_);
    }

    // Loads `url`, plays it and waits until it plays.
    ::testing::AssertionResult PlayUntilPlaying(const std::string& url) {
        // This returns an AssertionResult so callers can wrap it in ASSERT_TRUE and see the last
        // state on a timeout.
        player_->SetURL(url);
        player_->Play();
        return WaitForState(*player_, wmppsPlaying);
    }

    std::unique_ptr<MediaPlayer> player_;
};

bool Contains(const std::vector<int>& states, int state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

TEST_F(VlcPlayerTest, StartsReadyWithNothingLoadedFullVolumeAndSound) {
    EXPECT_EQ(player_->PlayState(), wmppsReady);
    EXPECT_EQ(player_->URL(), "");
    EXPECT_EQ(player_->Volume(), 100);
    EXPECT_FALSE(player_->Mute());
}

// With no address, Play does nothing visible, and Stop leaves Ready rather than Stopped.
TEST_F(VlcPlayerTest, PlayAndStopWithNothingLoadedStayReady) {
    player_->Play();
    EXPECT_EQ(player_->PlayState(), wmppsReady);
    player_->Stop();
    EXPECT_EQ(player_->PlayState(), wmppsReady);
}

TEST_F(VlcPlayerTest, ConnectsBuffersAndPlaysALoopbackStation) {
    AudioStreamServer station;
    player_->SetURL(station.Url());
    // SetURL alone neither connects nor changes the state.
    EXPECT_EQ(player_->PlayState(), wmppsReady);
    EXPECT_EQ(player_->URL(), station.Url());

    player_->Play();
    std::vector<int> seen;
    ASSERT_TRUE(WaitForState(*player_, wmppsPlaying, &seen));
    // seen holds only the states the 20 ms poll caught, so a brief state may be missed. No caught
    // state may fall outside connecting, buffering and playing.
    for (int state : seen) {
        EXPECT_TRUE(state == wmppsTransitioning || state == wmppsBuffering || state == wmppsPlaying)
            << "unexpected state " << state << " on the way to playing";
    }
    // One connection shows that reaching Playing took no retry or second open.
    EXPECT_EQ(station.Connections(), 1);
}

TEST_F(VlcPlayerTest, StopEndsPlaybackAtOnceAndPlayConnectsAgain) {
    AudioStreamServer station;
    ASSERT_TRUE(PlayUntilPlaying(station.Url()));

    player_->Stop();
    // This is checked at once, without waiting: Stop reports Stopped before returning.
    EXPECT_EQ(player_->PlayState(), wmppsStopped);

    player_->Play();
    EXPECT_TRUE(WaitForState(*player_, wmppsPlaying));
    // Play after Stop opens a new connection rather than resuming the old one.
    EXPECT_EQ(station.Connections(), 2);
}

TEST_F(VlcPlayerTest, PlayWhilePlayingKeepsTheStreamGoing) {
    AudioStreamServer station;
    ASSERT_TRUE(PlayUntilPlaying(station.Url()));
    // A second Play while playing must neither reconnect nor change the state.
    player_->Play();
    EXPECT_EQ(player_->PlayState(), wmppsPlaying);
    EXPECT_EQ(station.Connections(), 1);
}

TEST_F(VlcPlayerTest, ANewAddressWhilePlayingStopsTheOldStreamAndPlaysTheNew) {
    AudioStreamServer first;
    AudioStreamServer second;
    ASSERT_TRUE(PlayUntilPlaying(first.Url()));

    player_->SetURL(second.Url());
    // Changing the address while playing drops to Ready at once, before Play is called again.
    EXPECT_EQ(player_->PlayState(), wmppsReady);
    EXPECT_EQ(player_->URL(), second.Url());
    player_->Play();
    EXPECT_TRUE(WaitForState(*player_, wmppsPlaying));
    EXPECT_EQ(second.Connections(), 1);
    EXPECT_EQ(first.Connections(), 1);
}

TEST_F(VlcPlayerTest, ARefusedConnectionEndsInReady) {
    AudioStreamServer refusing({.mode = AudioStreamServer::Mode::Refuse});
    player_->SetURL(refusing.Url());
    player_->Play();
    EXPECT_TRUE(WaitForState(*player_, wmppsReady));
    // The station accepts no connection, and the player settles in Ready, as the tracker's
    // Error-then-Stopped sequence does.
    EXPECT_EQ(refusing.Connections(), 0);
}

TEST_F(VlcPlayerTest, AServerThatNeverAnswersKeepsThePlayerConnectingUntilStopped) {
    AudioStreamServer silent({.mode = AudioStreamServer::Mode::Silent});
    player_->SetURL(silent.Url());
    player_->Play();
    // Checked before the server has even seen the connection, so Transitioning is set by Play
    // itself.
    EXPECT_EQ(player_->PlayState(), wmppsTransitioning) << "play shows connecting at once";
    ASSERT_TRUE(silent.WaitForConnections(1, test::kStateLimit));
    EXPECT_EQ(player_->PlayState(), wmppsTransitioning);

    player_->Stop();  // must not wait for the answer that never comes
    EXPECT_EQ(player_->PlayState(), wmppsStopped);
}

TEST_F(VlcPlayerTest, AStreamThatEndsEndsInMediaEndedAndPlayStartsItAfresh) {
    // The station ends its stream cleanly after 3 s, while dropAfter below cuts the connection
    // instead; both are expected to end in MediaEnded.
    AudioStreamServer station({.endAfter = 3s});
    ASSERT_TRUE(PlayUntilPlaying(station.Url()));
    ASSERT_TRUE(WaitForState(*player_, wmppsMediaEnded));

    player_->Play();
    EXPECT_TRUE(WaitForState(*player_, wmppsPlaying));
    // A second Play after the end connects again, giving 2 connections.
    EXPECT_EQ(station.Connections(), 2);
}

TEST_F(VlcPlayerTest, ADroppedConnectionEndsInMediaEnded) {
    AudioStreamServer station({.dropAfter = 3s});
    ASSERT_TRUE(PlayUntilPlaying(station.Url()));
    EXPECT_TRUE(WaitForState(*player_, wmppsMediaEnded));
}

TEST_F(VlcPlayerTest, APlaylistAddressPlaysTheStreamItNames) {
    AudioStreamServer station;
    player_->SetURL(station.PlaylistUrl());
    player_->Play();
    std::vector<int> seen;
    ASSERT_TRUE(WaitForState(*player_, wmppsPlaying, &seen));
    // The playlist's own end must not show as MediaEnded, matching the tracker's
    // PlaylistEndsWithAnEntryToOpen case. URL() keeps the playlist address rather than the stream
    // it named.
    EXPECT_FALSE(Contains(seen, wmppsMediaEnded)) << "the playlist's own end is not shown";
    EXPECT_EQ(station.Connections(), 1);
    EXPECT_EQ(player_->URL(), station.PlaylistUrl());
}

TEST_F(VlcPlayerTest, APlaylistNamingALocalFileIsNotFollowed) {
    // The playlist names a local file, and playback ends in Ready instead of reading it.
    AudioStreamServer lists({.playlist = "#EXTM3U\nfile:///etc/hostname\n"});
    player_->SetURL(lists.PlaylistUrl());
    player_->Play();
    EXPECT_TRUE(WaitForState(*player_, wmppsReady));
}

// Addresses that cannot be played, whether the wrapper or libVLC turns them away.
struct OddAddress {
    // name becomes the test's name, so it must be unique and a valid identifier.
    std::string name;
    std::string url;
};

void PrintTo(const OddAddress& address, std::ostream* out) {
    *out << address.name;
}

class VlcPlayerOddAddress : public VlcPlayerTest,
                            public ::testing::WithParamInterface<OddAddress> {};

// URL() returns the address exactly as given, even one that cannot play, and Stop afterwards does
// not reach Playing.
TEST_P(VlcPlayerOddAddress, EndsInReadyAndIsKeptAsGiven) {
    player_->SetURL(GetParam().url);
    EXPECT_EQ(player_->URL(), GetParam().url);
    player_->Play();
    EXPECT_TRUE(WaitForState(*player_, wmppsReady));
    player_->Stop();
    EXPECT_NE(player_->PlayState(), wmppsPlaying);
}

// Covers text that is no address, schemes that are not http, a bare or malformed http address, a
// port past 65535, a CR LF inside the path, and a port with nothing listening.
INSTANTIATE_TEST_SUITE_P(
    Addresses, VlcPlayerOddAddress,
    ::testing::Values(OddAddress{"Empty", ""}, OddAddress{"Words", "not an address"},
                      OddAddress{"UnknownScheme", "foo://bar"},
                      OddAddress{"LocalFile", "file:///etc/hostname"},
                      OddAddress{"EngineCommand", "vlc://quit"},
                      OddAddress{"CaptureDevice", "screen://"}, OddAddress{"SchemeOnly", "http://"},
                      OddAddress{"UnclosedBracket", "http://[::1"},
                      OddAddress{"PortOutOfRange", "http://127.0.0.1:99999/"},
                      OddAddress{"LineBreakInside", "http://127.0.0.1:1/a\r\nX-Evil: 1"},
                      OddAddress{"ClosedPort", "http://127.0.0.1:1/"}),
    [](const ::testing::TestParamInfo<OddAddress>& info) { return info.param.name; });

struct VolumeCase {
    int set;
    int read;
};

// Volume is clamped to 0..100: -5 reads 0, while 101 and 250 read 100.
constexpr VolumeCase kVolumes[] = {{0, 0},     {1, 1},  {45, 45},   {60, 60},
                                   {100, 100}, {-5, 0}, {101, 100}, {250, 100}};

TEST_F(VlcPlayerTest, VolumeAndMuteReadBackWhatWasSetBeforeAndDuringPlayback) {
    AudioStreamServer station;
    // The same checks run first with nothing playing and then mid-stream, on the one player. The
    // second pass therefore starts at volume 100 and unmuted, left over from the first.
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "while playing" : "before playing");
        if (playing) {
            ASSERT_TRUE(PlayUntilPlaying(station.Url()));
        }
        for (VolumeCase c : kVolumes) {
            player_->SetVolume(c.set);
            EXPECT_EQ(player_->Volume(), c.read) << "set " << c.set;
        }
        for (bool mute : {true, false, true, false}) {
            player_->SetMute(mute);
            EXPECT_EQ(player_->Mute(), mute);
        }
    }
}

// Volume and mute are set before anything plays and must survive both a Stop and a change of
// station.
TEST_F(VlcPlayerTest, VolumeAndMuteOutliveStopsAndNewStations) {
    AudioStreamServer first;
    AudioStreamServer second;
    player_->SetVolume(45);
    player_->SetMute(true);
    ASSERT_TRUE(PlayUntilPlaying(first.Url()));
    player_->Stop();
    ASSERT_TRUE(PlayUntilPlaying(second.Url()));
    EXPECT_EQ(player_->Volume(), 45);
    EXPECT_TRUE(player_->Mute());
}

// Each player goes out of scope still playing or still waiting on a silent server, without a Stop.
// The test checks only that destruction returns.
TEST(VlcPlayerLifetime, EndsCleanlyWhilePlayingOrConnecting) {
    AudioStreamServer station;
    AudioStreamServer silent({.mode = AudioStreamServer::Mode::Silent});
    {
        auto player = test::MakeQuietPlayer();
        ASSERT_TRUE(player);
        player->SetURL(station.Url());
        player->Play();
        ASSERT_TRUE(WaitForState(*player, wmppsPlaying));
    }
    {
        auto player = test::MakeQuietPlayer();
        ASSERT_TRUE(player);
        player->SetURL(silent.Url());
        player->Play();
        ASSERT_TRUE(silent.WaitForConnections(1, test::kStateLimit));
    }
}

// An argument libVLC rejects must yield a null player and a non-empty error, not an exception.
TEST(CreateVlcPlayer, ReportsALibVlcThatCannotStartInsteadOfThrowing) {
    VlcPlayerOptions options;
    options.audioOutput = "dummy";
    options.extraArguments = {"--no-such-option-anywhere"};
    VlcPlayerStart start = CreateVlcPlayer(options);
    EXPECT_FALSE(start.player);
    EXPECT_FALSE(start.error.empty());
}

// The variable is removed right after creation so it does not leak into later tests in the same
// process.
TEST(CreateVlcPlayer, UsesTheOutputNamedInKorvaleAudioOutput) {
    ::setenv("KORVALE_AUDIO_OUTPUT", "dummy", 1);
    VlcPlayerStart start = CreateVlcPlayer();
    ::unsetenv("KORVALE_AUDIO_OUTPUT");
    ASSERT_TRUE(start.player) << start.error;
    EXPECT_EQ(start.audioOutput, "dummy");
}

// The names only resemble real ones ("adummyx" contains "dummy"), so the check needs an exact
// match. A player is still made, just on some other output.
TEST(CreateVlcPlayer, TakesOnlyAnOutputLibVlcHas) {
    // libVLC would take an unknown name as no output at all and play in silence.
    for (const char* requested : {"nonsense", "pulse_but_not", "adummyx"}) {
        ::setenv("KORVALE_AUDIO_OUTPUT", requested, 1);
        VlcPlayerStart start = CreateVlcPlayer();
        ::unsetenv("KORVALE_AUDIO_OUTPUT");
        ASSERT_TRUE(start.player) << start.error;
        EXPECT_NE(start.audioOutput, requested);
    }
}

// Both cases must first reach Playing, and the failure flag may be raised only afterwards, so the
// failing case polls for up to kStateLimit.
TEST(VlcPlayerAudioOutput, ReportsAnOutputThatCannotBeOpened) {
    AudioStreamServer station;
    struct Case {
        const char* name;
        VlcPlayerOptions options;
        bool fails;
    };
    const Case cases[] = {
        {"the null output plays", {"dummy", {}}, false},
        // The file output into a folder that is not there: it cannot open, on
        // any machine, and without a sound library of the system involved.
        {"an output that cannot open",
         {"afile", {"--audiofile-file=/nonexistent/korvale/out.wav"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VlcPlayerStart start = CreateVlcPlayer(c.options);
        ASSERT_TRUE(start.player) << start.error;
        MediaPlayer& player = *start.player;
        player.SetURL(station.Url());
        player.Play();
        ASSERT_TRUE(WaitForState(player, wmppsPlaying));
        if (c.fails) {
            const auto deadline = std::chrono::steady_clock::now() + test::kStateLimit;
            while (!player.AudioOutputFailed() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(20ms);
            EXPECT_TRUE(player.AudioOutputFailed());
        } else {
            EXPECT_FALSE(player.AudioOutputFailed());
        }
        player.Stop();
    }
}

}  // namespace
}  // namespace korvale
