#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QTableView>
#include <QTest>

#include "child_lookup.h"
#include "main_window.h"
#include "play_window_fixture.h"
#include "playback_monitor.h"
#include "vlc_player.h"

namespace korvale::test {

// A window playing through the real libVLC player (null audio output) and the
// real playback monitor. After each test the window closes, which stops the
// monitor; the monitor lets go of its share of the player before it goes.
class RealPlayerWindowTest : public PlayWindowTest {
  protected:
    // The player, and the parts of a window that plays through it.
    MainWindowParts RealPlayerParts() {
        VlcPlayerOptions quiet;
        quiet.audioOutput = "dummy";
        VlcPlayerStart start = CreateVlcPlayer(quiet);
        EXPECT_TRUE(start.player) << start.error;
        player = std::move(start.player);
        MainWindowParts parts = Parts();
        parts.player = player.get();
        parts.makePlayWorker = [this]() -> std::shared_ptr<Worker> {
            return std::make_shared<TPlayThread>(session, player,
                                                 TForm1::MakePlayMonitorView(relay));
        };
        return parts;
    }

    // The window over `stations`, as all stations and as the recommended ones.
    void OpenWithRealPlayer(const std::vector<StationRow>& stations) {
        WriteLists(stations, stations);
        MainWindowParts parts = RealPlayerParts();
        if (player)
            form = Show(std::move(parts));
    }

    void TearDown() override {
        form.reset();
        if (auto monitor = session.PlayWorker.Get()) {
            EXPECT_TRUE(monitor->WaitFinished(std::chrono::seconds(20)));
        }
        JoinWorkers(session);
        player.reset();
    }

    // A double-click on a row of the station list, as the listener makes it.
    void DoubleClickStation(int row) {
        QTableView* grid = Child<QTableView>(*form, "DBGridEh1");
        const QPoint place = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, place);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, place);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, place);
    }

    std::shared_ptr<MediaPlayer> player;
    std::unique_ptr<TForm1> form;
};

}  // namespace korvale::test
