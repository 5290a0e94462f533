// What the listener finds again and reaches beside the player's buttons: the
// remembered volume and mute, the wheels, the tray menu and tooltip, and the
// status line when no sound output can be opened.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "child_lookup.h"
#include "listener_settings.h"
#include "main_window.h"
#include "play_window_fixture.h"
#include "session.h"
#include "volume_bar.h"
#include "window_test_parts.h"

namespace korvale {
namespace {

using test::Child;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Before each test, two stations are written to both lists and a window is created over the
// RecordingPlayer, so every test starts with a shown window.
class ListenerControls : public test::PlayWindowTest {
  protected:
    void SetUp() override {
        test::PlayWindowTest::SetUp();
        WriteLists({{"100001", "中国之声", "http://127.0.0.1:9/one"},
                    {"100002", "经济之声", "http://127.0.0.1:9/two"}},
                   {{"100001", "中国之声", "http://127.0.0.1:9/one"},
                    {"100002", "经济之声", "http://127.0.0.1:9/two"}});
        form = Create(&player);
    }

    // The volume the bar shows: its lit columns in the top row.
    int BarShows() const {
        // Counting stops at the first top-row pixel that is not the lit orange, so the result is
        // the number of lit columns from the left. Tests compare it with the volume directly, e.g.
        // 35 lit columns at volume 35.
        const QImage bar = Child<QLabel>(*form, "Image6")->pixmap().toImage();
        int columns = 0;
        while (columns < bar.width() && bar.pixelColor(columns, 0) == QColor(255, 170, 0))
            ++columns;
        return columns;
    }
    // One notch is an angleDelta of 120, as Qt counts it. The event is sent synchronously, so its
    // effect can be checked on the next line.
    static void Wheel(QObject* target, int angleDelta) {
        QWheelEvent event(QPointF(5, 1), QPointF(5, 1), QPoint(), QPoint(0, angleDelta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
    }
    QSystemTrayIcon* Tray() const {
        return form->findChild<QSystemTrayIcon*>(QStringLiteral("CoolTrayIcon1"));
    }
    QAction* TrayItem(const char* name) const {
        auto* item = form->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    // Opens the tray menu the way the tray does, so its items are named for now.
    void OpenTrayMenu() const {
        auto* menu = form->findChild<QMenu*>(QStringLiteral("TrayMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(Tray()->contextMenu(), menu);
        // Emitting aboutToShow runs what the window connected to it, which renames the items,
        // without the menu ever appearing.
        emit menu->aboutToShow();
    }
    // A new window is built over the same data folder and player, so what it shows comes from what
    // the previous window stored.
    void Restart() {
        form->close();
        form.reset();
        form = Create(&player);
    }

    test::RecordingPlayer player;
    std::unique_ptr<TForm1> form;
};

// With no settings file the window starts at volume 60 and unmuted.
TEST_F(ListenerControls, VolumeAndMuteAreFoundAgainAfterARestart) {
    EXPECT_FALSE(data.Exists("settings.txt"));  // the first start is at 60
    EXPECT_EQ(player.Volume(), 60);

    // A press at x=35 sets volume 35, one volume point per bar column.
    QTest::mousePress(Child<QLabel>(*form, "Image6"), Qt::LeftButton, {}, QPoint(35, 1));
    QTest::mouseRelease(Child<QLabel>(*form, "Image6"), Qt::LeftButton, {}, QPoint(35, 1));
    Restart();
    EXPECT_EQ(player.Volume(), 35);
    EXPECT_EQ(BarShows(), 35);
    EXPECT_FALSE(form->state().Muted);

    // Muted at 35: the next start is silent, and the mute button brings 35 back.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton7"), Qt::LeftButton);
    ASSERT_TRUE(form->state().Muted);
    Restart();
    EXPECT_TRUE(form->state().Muted);
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_EQ(BarShows(), 0);
    EXPECT_TRUE(
        test::ShowsFace(Child<QToolButton>(*form, "RzShapeButton7"), session.AppDir, "vol2.kor"));
    // Unmuting brings back the volume from before the mute, 35, even across the restart.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton7"), Qt::LeftButton);
    EXPECT_EQ(player.Volume(), 35);
    EXPECT_EQ(BarShows(), 35);
    Restart();
    EXPECT_FALSE(form->state().Muted);
    EXPECT_EQ(player.Volume(), 35);
}

TEST_F(ListenerControls, ADamagedSettingsFileStartsAtTheDefaults) {
    form->close();
    form.reset();
    // The volume bytes are no number and 7 is not a mute value the window takes, so both fall back
    // to 60 and unmuted.
    data.Write("settings.txt", std::string("volume=\xff\xfe\nmute=7\n"));
    form = Create(&player);
    EXPECT_EQ(player.Volume(), 60);
    EXPECT_FALSE(form->state().Muted);
}

// Even with no player, toggling the notify item rewrites settings.txt, and the volume and mute
// read from the file are kept in it rather than replaced by defaults.
TEST_F(ListenerControls, WithoutAPlayerTheSwitchesAreRememberedAndTheVolumeKept) {
    form->close();
    form.reset();
    data.Write("settings.txt", std::string("volume=35\nmute=1\nnotify=1\n"));
    form = Create(nullptr);  // libVLC could not start
    auto* notify = form->findChild<QAction*>(QStringLiteral("NotifyItem"));
    ASSERT_NE(notify, nullptr);
    ASSERT_TRUE(notify->isChecked());
    notify->trigger();
    const ListenerSettings kept = ParseListenerSettings(data.Read("settings.txt"));
    EXPECT_FALSE(kept.notifications);
    EXPECT_EQ(kept.volume, 35);
    EXPECT_TRUE(kept.muted);
}

TEST_F(ListenerControls, TheWheelOverTheVolumeBarTurnsItByFive) {
    struct Case {
        const char* over;  // the bar or its frame
        int angleDelta;
        int expected;
    };
    // Traced from 60: +120 gives 65, -240 gives two notches down to 55, and the frame "Image5"
    // takes +120 back to 60. Two +60 half notches give 60, then 65. +2400 is twenty notches,
    // clamped at 100, and -4800 clamps at 0.
    const Case cases[] = {
        {"Image6", 120, 65},   {"Image6", -240, 55}, {"Image5", 120, 60},
        {"Image6", 60, 60},    {"Image6", 60, 65},  // half notches add up to one
        {"Image6", 2400, 100}, {"Image5", -4800, 0},
    };
    for (const Case& c : cases) {
        Wheel(Child<QLabel>(*form, c.over), c.angleDelta);
        EXPECT_EQ(player.Volume(), c.expected) << c.over << " " << c.angleDelta;
        EXPECT_EQ(BarShows(), c.expected) << c.over << " " << c.angleDelta;
    }
    // While muted the bar ignores the wheel as it ignores presses.
    Wheel(Child<QLabel>(*form, "Image6"), 360);
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton7"), Qt::LeftButton);  // 15 -> 0
    ASSERT_TRUE(form->state().Muted);
    Wheel(Child<QLabel>(*form, "Image6"), 360);
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_EQ(form->state().SavedVolume, 15);
}

// The tray icon turns by five per notch as the bar does: two notches from 60 give 70, and one back
// gives 65, which the bar also shows.
TEST_F(ListenerControls, TheWheelOnTheTrayIconTurnsTheVolume) {
    Wheel(Tray(), 240);
    EXPECT_EQ(player.Volume(), 70);
    Wheel(Tray(), -120);
    EXPECT_EQ(player.Volume(), 65);
    EXPECT_EQ(BarShows(), 65);
}

// Item texts depend on the moment, so OpenTrayMenu must run before each text is read.
TEST_F(ListenerControls, TheTrayMenuOffersEveryActionNamedForTheMoment) {
    OpenTrayMenu();
    EXPECT_EQ(TrayItem("TrayPlay")->text(), U("播放"));
    EXPECT_EQ(TrayItem("TrayPrevious")->text(), U("上一个"));
    EXPECT_EQ(TrayItem("TrayNext")->text(), U("下一个"));
    EXPECT_EQ(TrayItem("TrayShow")->text(), U("隐藏窗口"));
    EXPECT_EQ(TrayItem("TrayCheckUpdates")->text(), U("检查更新"));
    EXPECT_EQ(TrayItem("TrayQuit")->text(), U("退出"));

    // Play starts the recommended station shown, and the item then stops it.
    TrayItem("TrayPlay")->trigger();
    EXPECT_TRUE(form->state().IsPlaying);
    EXPECT_EQ(session.CurrentStationId.Get(), "100001");
    OpenTrayMenu();
    EXPECT_EQ(TrayItem("TrayPlay")->text(), U("停止"));
    TrayItem("TrayNext")->trigger();
    EXPECT_EQ(session.CurrentStationId.Get(), "100002");
    TrayItem("TrayPrevious")->trigger();
    EXPECT_EQ(session.CurrentStationId.Get(), "100001");
    TrayItem("TrayPlay")->trigger();
    EXPECT_FALSE(form->state().IsPlaying);

    // Hide and show.
    TrayItem("TrayShow")->trigger();
    EXPECT_FALSE(form->isVisible());
    OpenTrayMenu();
    EXPECT_EQ(TrayItem("TrayShow")->text(), U("显示窗口"));
    TrayItem("TrayShow")->trigger();
    EXPECT_TRUE(form->isVisible());

    // Quit closes the window, which ends the program.
    QSignalSpy closed(form.get(), &TForm1::closed);
    TrayItem("TrayQuit")->trigger();
    EXPECT_EQ(closed.count(), 1);
}

// The window is rebuilt through Show with a factory that counts its calls and returns nullptr, so
// triggering the item proves the factory is asked once.
TEST_F(ListenerControls, TheTrayMenuChecksForUpdates) {
    form->close();
    form.reset();
    int checks = 0;
    MainWindowParts parts = Parts();
    parts.player = &player;
    parts.makeManualChecker = [&checks]() -> std::shared_ptr<Worker> {
        ++checks;
        return nullptr;
    };
    form = Show(std::move(parts));
    TrayItem("TrayCheckUpdates")->trigger();
    EXPECT_EQ(checks, 1);
}

// The tooltip holds the title, then the station name and a status line, each on its own line. The
// playing status appears only after the player reports playing and Timer1Timer has run.
TEST_F(ListenerControls, TheTrayTooltipNamesTheStationAndItsStatus) {
    EXPECT_EQ(Tray()->toolTip(), U("Korvale 网络收音机"));
    TrayItem("TrayPlay")->trigger();
    // Setting the recorded state alone changes nothing; the direct Timer1Timer call is the poll
    // that reads it.
    player.state = wmppsPlaying;
    form->Timer1Timer();
    EXPECT_EQ(Tray()->toolTip(), U("Korvale 网络收音机\n中国之声\n正在播放···"));
    TrayItem("TrayPlay")->trigger();
    EXPECT_TRUE(Tray()->toolTip().startsWith(U("Korvale 网络收音机\n中国之声\n")));
    EXPECT_NE(Tray()->toolTip(), U("Korvale 网络收音机\n中国之声\n正在播放···"));
}

TEST_F(ListenerControls, PlayingWithoutASoundOutputSaysSo) {
    TrayItem("TrayPlay")->trigger();
    player.state = wmppsPlaying;
    form->Timer1Timer();
    EXPECT_EQ(Child<QLabel>(*form, "Label2")->text(), U("正在播放···"));
    // A failed output replaces the playing status in Label2 and at the end of the tooltip. The
    // buffering case below shows that a buffering state is reported as buffering even while the
    // failure flag stays set.
    player.audioOutputFailed = true;
    form->Timer1Timer();
    EXPECT_EQ(Child<QLabel>(*form, "Label2")->text(), U("没有可用的声音输出"));
    EXPECT_TRUE(Tray()->toolTip().endsWith(U("没有可用的声音输出")));
    // Still connecting: the output is not known to be missing yet.
    player.state = wmppsBuffering;
    form->Timer1Timer();
    EXPECT_EQ(Child<QLabel>(*form, "Label2")->text(), U("正在缓冲···"));
}

}  // namespace
}  // namespace korvale
