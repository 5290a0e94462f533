// The window on a desktop without a tray. Runs on the offscreen platform, and
// under a headless Wayland compositor on a session bus without a StatusNotifier
// watcher, where the tray really is missing (tests/ui/run_under_weston.sh).
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "child_lookup.h"
#include "main_window.h"
#include "tray_presence.h"
#include "window_test.h"
#include "window_test_parts.h"

namespace korvale {
namespace {

using test::Child;

// Milliseconds to wait for exposure and for the menu to appear.
constexpr int kPatienceMs = 20000;

bool OnWayland() {
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

class DesktopWindow : public test::WindowTest {
  protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        // Seeds the data only after the base set-up, so it is in place before any Create.
        Seed();
    }

    // The tray probe is passed in, so each test decides whether a tray exists. The window must be
    // exposed before the test continues.
    std::unique_ptr<TForm1> Create(std::function<bool()> tray) {
        MainWindowParts parts = Parts();
        parts.player = &player;
        parts.trayAvailable = std::move(tray);
        AddLoopingWorkers(parts);
        auto form = Show(std::move(parts));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get(), kPatienceMs));
        return form;
    }

    // Without a tray: the desktop's own answer on Wayland, a stand-in elsewhere.
    std::function<bool()> NoTray() const {
        // On Wayland this is the desktop's real probe; on any other platform the answer is always
        // false.
        if (OnWayland())
            return TrayAvailable;
        return [] { return false; };
    }

    // Opens the title menu and returns the texts of its visible items.
    QStringList TitleMenu(TForm1& form) {
        // Reset before each press, so repeated calls start from the same menu state.
        form.state().MenuAreaToggle = false;
        // (280,10) lies in the Menu area of the title strip.
        QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(280, 10));
        QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(280, 10));
        auto* menu = Child<QMenu>(form, "PopupMenu2");
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kPatienceMs));
        QStringList shown;
        // Separators and hidden actions are skipped, so the list holds only what a user sees.
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                shown << action->text();
        return shown;
    }

    test::RecordingPlayer player;
};

TEST_F(DesktopWindow, WaylandShowsNoTrayWithoutAStatusNotifierWatcher) {
    // Skipped off Wayland, because only there does TrayAvailable ask a real session bus.
    if (!OnWayland())
        GTEST_SKIP() << "needs the wayland platform (run_under_weston.sh)";
    // Uses the real probe, so the result depends on the compositor's session having no watcher.
    auto form = Create(TrayAvailable);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(TrayAvailable());
    EXPECT_FALSE(form->HasTray());
}

TEST_F(DesktopWindow, WithoutATrayTheHideAreaMinimisesAndTheWindowComesBack) {
    auto form = Create(NoTray());
    // (320,10) lies in the Hide area, which minimises rather than hides when there is no tray.
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(320, 10));
    // Minimised, not hidden: the task bar still has it.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
    // Brings the window back from the minimised state.
    form->BringToFront();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
}

TEST_F(DesktopWindow, WithATrayTheHideAreaHidesAndTheWindowComesBack) {
    auto form = Create([] { return true; });
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(320, 10));
    // With a tray, the same click hides the window entirely.
    EXPECT_FALSE(form->isVisible());
    form->BringToFront();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(DesktopWindow, TheTitleMenuCarriesTheTraysActionsOnlyWhileThereIsNoTray) {
    bool tray = false;
    // On Wayland the lambda stays false whatever `tray` is set to, so only the no-tray menu is
    // checked there.
    auto form = Create([&] { return tray && !OnWayland(); });
    auto* menu = Child<QMenu>(*form, "PopupMenu2");
    const QStringList noTray = TitleMenu(*form);
    // Without a tray, the play, previous, next and quit items stand among the menu's own four
    // items.
    EXPECT_EQ(noTray, (QStringList{QString::fromUtf8("检查更新"), QString::fromUtf8("播放"),
                                   QString::fromUtf8("上一个"), QString::fromUtf8("下一个"),
                                   QString::fromUtf8("歌曲记录"), QString::fromUtf8("定时关闭"),
                                   QString::fromUtf8("桌面通知"), QString::fromUtf8("退出")}));
    // Placed from the window, which is all Wayland lets a popup know.
    EXPECT_EQ(menu->pos(), form->mapToGlobal(QPoint(260, 26)));
    menu->hide();
    if (!OnWayland()) {
        // With a tray, the same four items are hidden and the rest keep their order.
        tray = true;
        EXPECT_EQ(TitleMenu(*form),
                  (QStringList{QString::fromUtf8("检查更新"), QString::fromUtf8("歌曲记录"),
                               QString::fromUtf8("定时关闭"), QString::fromUtf8("桌面通知")}));
        menu->hide();
    }
}

TEST_F(DesktopWindow, TheTitleMenusTrayActionsPlayWalkAndQuit) {
    auto form = Create(NoTray());
    // Triggers play on the first station. It sets both the window flag and the session's play
    // request.
    Child<QAction>(*form, "NoTrayPlay")->trigger();
    EXPECT_TRUE(form->state().IsPlaying);
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Play);
    const std::string started = session.CurrentStationId.Get();
    EXPECT_FALSE(started.empty());
    // While playing, the item stops.
    EXPECT_EQ(TitleMenu(*form).at(1), QString::fromUtf8("停止"));
    Child<QMenu>(*form, "PopupMenu2")->hide();

    // Next moves to another station, and previous returns to the one started.
    Child<QAction>(*form, "NoTrayNext")->trigger();
    const std::string next = session.CurrentStationId.Get();
    EXPECT_NE(next, started);
    Child<QAction>(*form, "NoTrayPrevious")->trigger();
    EXPECT_EQ(session.CurrentStationId.Get(), started);

    // Triggered a second time, the same action stops playback.
    Child<QAction>(*form, "NoTrayPlay")->trigger();
    EXPECT_FALSE(form->state().IsPlaying);
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Stop);

    QSignalSpy closed(form.get(), &TForm1::closed);
    Child<QAction>(*form, "NoTrayQuit")->trigger();
    // Quit closes the window, which emits closed exactly once.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(DesktopWindow, ClosingWithoutATrayEndsAsBefore) {
    auto form = Create(NoTray());
    QSignalSpy closed(form.get(), &TForm1::closed);
    // (360,10) lies in the Close area.
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(360, 10));
    EXPECT_EQ(closed.count(), 1);
    // Closing leaves the play worker stopped.
    EXPECT_EQ(session.PlayWorkerRun.load(), RunFlag::Stopped);
}

TEST_F(DesktopWindow, ADragFromTheStripIsHandedToTheWindowSystemWhereItTakesIt) {
    auto form = Create(NoTray());
    const QPoint before = form->pos();
    // Presses at (100,15), a point that drags, then moves by (30,20).
    form->FormMouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 100, 15);
    form->FormMouseMove(Qt::LeftButton, Qt::NoModifier, 130, 35);
    if (OnWayland()) {
        // The compositor moves the window, or nothing does: never the window itself.
        EXPECT_EQ(form->pos(), before);
    } else {
        // No window system: the window moves itself, as before.
        EXPECT_EQ(form->pos(), before + QPoint(30, 20));
    }
}

}  // namespace
}  // namespace korvale
