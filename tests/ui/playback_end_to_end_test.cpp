// The play control, the playback monitor and libVLC together, against a
// station served on 127.0.0.1 by the test, on the null audio output.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "audio_stream_server.h"
#include "playback_monitor.h"
#include "real_player_window.h"
#include "status_text.h"
#include "vlc_player.h"

namespace korvale {
namespace {

using test::Child;
using namespace std::chrono_literals;
using test::AudioStreamServer;

// Expected texts of Label2 while connecting and while playing, compared exactly, trailing dots
// included.
const std::string kConnecting = "正在连接···";
const std::string kPlaying = "正在播放···";

class PlaybackEndToEnd : public test::RealPlayerWindowTest {
  protected:
    void Open(AudioStreamServer::Options options = {}) {
        // Each test gets a new server, and the second station's URL is the same server with a
        // query, so both stations count against one connection total.
        server = std::make_unique<AudioStreamServer>(options);
        first = server->Url();
        second = server->Url() + "?second";
        const std::vector<test::StationRow> stations = {{"100001", "中国之声", first},
                                                        {"100002", "经济之声", second}};
        OpenWithRealPlayer(stations);
        // An ASSERT failing in this helper returns only from Open, so the test body still goes on
        // after it.
        ASSERT_TRUE(form);
    }

    void TearDown() override {
        RealPlayerWindowTest::TearDown();
        // The server is reset only after the base teardown, so it is still serving while that
        // teardown runs.
        server.reset();
    }

    std::string Status() const { return Child<QLabel>(*form, "Label2")->text().toStdString(); }
    // For failure messages.
    std::string Describe() const {
        return "status " + Status() + ", " +
               TraceText(session.PlayRequestState.load(), player->PlayState()) + " at " +
               player->URL() + ", connections " + std::to_string(server->Connections());
    }

    // Waits until the status line reads `text`, noting each text it showed.
    bool WaitForStatus(const std::string& text) {
        // Records each status that differs from the previous one, so a test can check which text
        // came first.
        return test::WaitUntil([&] {
            const std::string now = Status();
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
            return now == text;
        });
    }

    bool WaitUntilPlaying(const std::string& url) {
        return test::WaitUntil([&] {
            // All three must hold at the same poll, so a matching URL alone or a stale status does
            // not count as playing.
            return player->URL() == url && player->PlayState() == wmppsPlaying &&
                   Status() == kPlaying;
        });
    }

    std::unique_ptr<AudioStreamServer> server;
    std::string first;
    std::string second;
    // Kept across waits until a test clears it.
    std::vector<std::string> seen;
};

TEST_F(PlaybackEndToEnd, PlaysStopsResumesAndStepsThroughTheStations) {
    Open();
    DoubleClickStation(0);
    // The status changes during the double-click itself, before any event handling.
    EXPECT_EQ(Status(), kConnecting);
    ASSERT_TRUE(WaitForStatus(kPlaying)) << Describe();
    // Shows the status passed through the connecting text before it reached playing.
    EXPECT_EQ(seen.front(), kConnecting);
    EXPECT_EQ(player->URL(), first);
    EXPECT_FALSE(player->Mute());  // the start-up priming's silence is lifted
    EXPECT_EQ(Child<QLabel>(*form, "Label4")->text().toStdString(), "中国之声");

    // The station that plays, double-clicked again: a fresh start on screen,
    // the stream plays on without a new connection.
    const int listening = server->Connections();
    DoubleClickStation(0);
    EXPECT_EQ(Status(), kConnecting);
    ASSERT_TRUE(WaitForStatus(kPlaying)) << Describe();
    // Longer than a switch would take (its pause is half a second).
    EXPECT_FALSE(test::WaitUntil(
        [&] { return server->Connections() != listening || player->PlayState() != wmppsPlaying; },
        1500ms))
        << Describe();

    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton1"), Qt::LeftButton);
    EXPECT_EQ(Status(), "已停止 ");
    // Waits until the request is Idle and the player has stopped, then checks the status again so
    // a late update has not overwritten it.
    ASSERT_TRUE(test::WaitUntil([&] {
        return session.PlayRequestState.load() == PlayRequest::Idle &&
               player->PlayState() == wmppsStopped;
    }));
    EXPECT_EQ(Status(), "已停止 ");

    const int before = server->Connections();
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton1"), Qt::LeftButton);
    EXPECT_EQ(Status(), kConnecting);
    ASSERT_TRUE(WaitUntilPlaying(first)) << Describe();
    // Resuming opens a new connection, unlike the repeated double-click on the playing station.
    EXPECT_GT(server->Connections(), before);

    // RzShapeButton4 moves to the next station and RzShapeButton3 back. Label4 changes at once,
    // before playback follows.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton4"), Qt::LeftButton);
    EXPECT_EQ(Child<QLabel>(*form, "Label4")->text().toStdString(), "经济之声");
    ASSERT_TRUE(WaitUntilPlaying(second)) << Describe();

    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton3"), Qt::LeftButton);
    EXPECT_EQ(Child<QLabel>(*form, "Label4")->text().toStdString(), "中国之声");
    ASSERT_TRUE(WaitUntilPlaying(first)) << Describe();
}

TEST_F(PlaybackEndToEnd, ADroppedStreamComesBackByItself) {
    AudioStreamServer::Options options;
    options.dropAfter = 2s;
    Open(options);
    DoubleClickStation(0);
    ASSERT_TRUE(WaitUntilPlaying(first)) << Describe();
    const int connections = server->Connections();
    // The reconnect comes with no click, and the wait allows up to 30 s for one connection beyond
    // the count.
    ASSERT_TRUE(server->WaitForConnections(connections + 1, 30s));
    ASSERT_TRUE(WaitUntilPlaying(first)) << Describe();
    EXPECT_TRUE(form->state().IsPlaying);
}

TEST_F(PlaybackEndToEnd, AnEndedStreamIsOpenedAgainWhileTheStatusSaysConnecting) {
    AudioStreamServer::Options options;
    options.endAfter = 2s;
    Open(options);
    DoubleClickStation(1);
    ASSERT_TRUE(WaitUntilPlaying(second)) << Describe();
    // Cleared so only texts shown after playback started are recorded.
    seen.clear();
    const int connections = server->Connections();
    // After the stream ends, the status goes back to connecting, and then playing resumes on a new
    // connection.
    ASSERT_TRUE(WaitForStatus(kConnecting)) << Describe();
    ASSERT_TRUE(WaitUntilPlaying(second)) << Describe();
    EXPECT_GT(server->Connections(), connections);
}

}  // namespace
}  // namespace korvale
