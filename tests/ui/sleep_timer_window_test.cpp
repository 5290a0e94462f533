// The sleep timer in the title menu, on a clock the test moves: the time left
// in the tray tooltip, the fade, the stop with the listener's volume kept, the
// close instead of the stop, and turning it off.
#include <chrono>

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "list_window_fixture.h"
#include "session.h"
#include "window_test_parts.h"

namespace korvale::test {
namespace {

using namespace std::chrono_literals;

// The longest each WaitFor polls, in milliseconds. After a test moves `now`, the window only
// notices when its own code next runs, so every check that follows a move waits for it instead of
// reading at once.
constexpr int kPatienceMs = 10000;

class SleepTimerWindow : public ListWindowTest {
  protected:
    // The recording player and the test's clock are set before Create so the window is built with
    // both. A station is then started, so every test begins playing at the listener's volume of
    // 80.
    void SetUp() override {
        ListWindowTest::SetUp();
        player = &recording;
        // Reads the member on each call rather than a copy taken here, so adding to `now` in a
        // test moves the window's clock.
        sleepClock = [this] { return now; };
        Create();
        form->SetListenerVolume(80);
        ClickNode("所有电台");
        DoubleClickRow(Child<QTableView>(*form, "DBGridEh1"), 0);
        ASSERT_TRUE(form->state().IsPlaying);
    }
    void Choose(const char* item) { Child<QAction>(*form, item)->trigger(); }
    QString ToolTip() const { return Child<QSystemTrayIcon>(*form, "CoolTrayIcon1")->toolTip(); }
    bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kPatienceMs); }

    RecordingPlayer recording;
    // Tests only ever add to this, so what counts is the time since a timer was chosen, not this
    // start value.
    SleepTimer::Clock::time_point now{100h};
};

// With 15 minutes chosen, the expectations trace a fade over the last 30 seconds. At 14:45,
// half-way, 80 has become 40. At 15:00 the stream stops with the player at 0, while the listener's
// 80 is kept for the next start.
TEST_F(SleepTimerWindow, CountsDownFadesOutThenStopsAndTheNextStartHasTheVolumeBack) {
    Choose("Sleep15");
    EXPECT_EQ(form->SleepRemaining(), 15min);
    EXPECT_TRUE(ToolTip().endsWith(QString::fromUtf8("\n定时关闭：剩余 15:00")))
        << ToolTip().toStdString();

    now += 10min;
    EXPECT_TRUE(WaitFor([&] { return ToolTip().endsWith(QString::fromUtf8("剩余 05:00")); }));
    EXPECT_EQ(recording.Volume(), 80);

    now += 4min + 45s;  // half-way through the fade
    EXPECT_TRUE(WaitFor([&] { return recording.Volume() == 40; })) << recording.Volume();
    EXPECT_EQ(form->ListenerVolume(), 80);
    EXPECT_TRUE(form->state().IsPlaying);

    now += 15s;
    EXPECT_TRUE(WaitFor([&] { return !form->state().IsPlaying; }));
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Stop);
    EXPECT_EQ(recording.Volume(), 0);  // silent while the stream stops
    EXPECT_EQ(form->ListenerVolume(), 80);
    EXPECT_EQ(form->SleepRemaining(), std::nullopt);
    EXPECT_TRUE(Child<QAction>(*form, "SleepOff")->isChecked());
    EXPECT_FALSE(ToolTip().contains(QString::fromUtf8("定时关闭")));

    DoubleClickRow(Child<QTableView>(*form, "DBGridEh1"), 1);
    EXPECT_TRUE(form->state().IsPlaying);
    EXPECT_EQ(recording.Volume(), 80);
}

// 29:50 of 30 minutes lies inside the last 30 seconds, so the volume has already started to drop
// when the timer is turned off.
TEST_F(SleepTimerWindow, TurnedOffDuringTheFadeTheVolumeComesBack) {
    Choose("Sleep30");
    now += 29min + 50s;
    EXPECT_TRUE(WaitFor([&] { return recording.Volume() < 80; }));
    Choose("SleepOff");
    EXPECT_EQ(recording.Volume(), 80);
    EXPECT_EQ(form->SleepRemaining(), std::nullopt);
    EXPECT_FALSE(Child<QTimer>(*form, "SleepTick")->isActive());
    EXPECT_TRUE(form->state().IsPlaying);
}

// After 80 of 90 minutes, choosing 60 gives a full 60 again, not 60 less the time already gone.
TEST_F(SleepTimerWindow, ANewChoiceStartsTheCountAgain) {
    Choose("Sleep90");
    now += 80min;
    Choose("Sleep60");
    EXPECT_EQ(form->SleepRemaining(), 60min);
    EXPECT_TRUE(Child<QAction>(*form, "Sleep60")->isChecked());
}

// SleepQuit is checked as a mode of its own and stays in force when Sleep15 is chosen after it, so
// the end of the count emits closed.
TEST_F(SleepTimerWindow, TheQuitOptionClosesTheProgramInstead) {
    QSignalSpy closed(form.get(), &TForm1::closed);
    Choose("SleepQuit");
    EXPECT_TRUE(Child<QAction>(*form, "SleepQuit")->isChecked());
    Choose("Sleep15");
    now += 15min;
    EXPECT_TRUE(WaitFor([&] { return closed.count() == 1; }));
    // The volume the listener set is what the next start finds.
    EXPECT_EQ(form->ListenerVolume(), 80);
}

// 30:01 after choosing 60 leaves 29:59. The submenu's title is refreshed when the title menu is
// about to show, which the test brings about by emitting that signal itself.
TEST_F(SleepTimerWindow, TheTitleMenuShowsTheTimeLeft) {
    Choose("Sleep60");
    now += 30min + 1s;
    auto* menu = Child<QMenu>(*form, "PopupMenu2");
    emit menu->aboutToShow();
    EXPECT_EQ(Child<QMenu>(*form, "SleepMenu")->title(),
              QString::fromUtf8("定时关闭（剩余 29:59）"));
}

}  // namespace
}  // namespace korvale::test
