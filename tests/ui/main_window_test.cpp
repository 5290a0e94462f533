/*
 * Exercises the main window's start-up, layout and title-strip mouse handling on a shown TForm1,
 * built over a seeded data directory with a RecordingPlayer that logs each call it receives.
 * Create fills MainWindowParts from the base fixture's Parts, swaps in the recording player and an
 * optional logo-worker factory, may add looping workers, and shows the form. Tests that write data
 * files do so before Create, since the window reads them while it starts. Assertions look up
 * children by object name and read the shared session, the form's state and tables, the data
 * files, and the messages and offsets the base fixture collects.
 */
#include "main_window.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "captured_log.h"
#include "catalogue_tables.h"
#include "child_lookup.h"
#include "logo_thread.h"
#include "media_player.h"
#include "session.h"
#include "window_logo_view.h"
#include "window_test.h"
#include "window_test_parts.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using test::Child;
using test::RecordingPlayer;

class MainWindow : public test::WindowTest {
  protected:
    // Seed runs after the base SetUp and before any test body, so each test starts from the same
    // data files and can still replace single files such as last.kor before calling Create.
    void SetUp() override {
        test::WindowTest::SetUp();
        Seed();
    }

    // With withWorkers the close finds running workers that reach RunFlag::Stopped; without them
    // the run flags stay at AskedToStop, as CloseWithoutWorkersEndsAfterItsBoundedWaits checks.
    std::unique_ptr<TForm1> Create(bool withWorkers = false) {
        MainWindowParts parts = Parts();
        parts.player = &player;
        // Empty unless a test assigns it before Create, as
        // TheLogoWorkerShowsTheRememberedStationInTheWindow does with a real TLogoThread.
        parts.makeLogoWorker = makeLogoWorker;
        if (withWorkers)
            AddLoopingWorkers(parts);
        return Show(std::move(parts));
    }

    // Returns the sixth '|'-separated field of the first row after the header line of
    // recommend_list.txt, the address the start-up hands to the player.
    std::string FirstRecommendedUrl() {
        const auto text = data.Read("recommend_list.txt");
        const auto line = text.substr(text.find('\n') + 1);
        std::size_t at = 0;
        // Each pass moves past one separator: for the row "a|b|c|d|e|u|f", five passes leave at on
        // the 'u', and the substring up to the next '|' is "u".
        for (int i = 0; i < 5; ++i)
            at = line.find('|', at) + 1;
        return line.substr(at, line.find('|', at) - at);
    }

    // Its log holds one token per call in call order, such as "volume;url;mute;play;" for the
    // start-up priming.
    RecordingPlayer player;
    std::function<std::shared_ptr<Worker>()> makeLogoWorker;
};

// The start primes the player silently: volume 60, the first recommended address, mute, then play,
// while IsPlaying stays false; the logo worker is asked to stop, unlike when a last station is
// remembered.
TEST_F(MainWindow, StartsOnTheRecommendedStationsWithThePlayerPrimedSilently) {
    auto form = Create();
    EXPECT_EQ(form->size(), QSize(390, 584));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    QTreeWidgetItem* all = Child<QTreeWidget>(*form, "RzTreeView1")->topLevelItem(0);
    EXPECT_TRUE(all->isExpanded());
    EXPECT_EQ(Child<QTreeWidget>(*form, "RzTreeView1")->currentItem()->text(0),
              QString::fromUtf8("推荐电台"));
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 20);
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->currentIndex().row(), 0);

    EXPECT_EQ(player.log, "volume;url;mute;play;");
    EXPECT_EQ(player.URL(), FirstRecommendedUrl());
    EXPECT_TRUE(player.Mute());
    EXPECT_EQ(player.Volume(), 60);
    EXPECT_FALSE(form->state().IsPlaying);
    EXPECT_EQ(form->state().PlayMode, StartPick::ShownRow);
    EXPECT_EQ(session.LogoWorkerRun.load(), RunFlag::AskedToStop);
    EXPECT_TRUE(form->state().PlaylistDirty);
    EXPECT_TRUE(Child<QTimer>(*form, "Timer2")->isActive());
    EXPECT_FALSE(Child<QTimer>(*form, "Timer1")->isActive());
    EXPECT_FALSE(Child<QLabel>(*form, "Image7")->isVisible());
    EXPECT_EQ(Child<QLineEdit>(*form, "Edit1")->text(), QString::fromUtf8("搜电台"));
    EXPECT_TRUE(messages.empty());

    // The bar is 100 columns wide at one column per volume step, so at volume 60 columns 0 to 59
    // are lit: column 59 of the top row has the lit colour and column 60 of the bottom row the
    // dark one.
    const QImage bar = Child<QLabel>(*form, "Image6")->pixmap().toImage();
    EXPECT_EQ(bar.pixelColor(59, 0), QColor(255, 170, 0));
    EXPECT_EQ(bar.pixelColor(60, 2), QColor(69, 71, 75));
}

TEST_F(MainWindow, PlacesEveryComponentUnderItsName) {
    auto form = Create();
    struct Place {
        const char* name;
        QRect rect;
    };
    // Rects are in parent coordinates, as QWidget::geometry reports them, so each widget is
    // compared against its own parent's origin.
    const Place places[] = {
        {"Panel1", {0, 30, 390, 475}},         {"Panel6", {0, 508, 388, 60}},
        {"Panel2", {161, 190, 233, 315}},      {"RzTreeView1", {8, 168, 140, 217}},
        {"DBGridEh1", {162, 160, 222, 315}},   {"DBGridEh2", {162, 160, 222, 315}},
        {"Edit1", {184, 131, 161, 18}},        {"RzShapeButton6", {346, 128, 27, 27}},
        {"RzShapeButton1", {77, 83, 40, 28}},  {"RzShapeButton3", {23, 83, 40, 28}},
        {"RzShapeButton4", {136, 83, 40, 28}}, {"RzShapeButton5", {187, 82, 37, 29}},
        {"RzShapeButton7", {238, 86, 26, 24}}, {"Image5", {264, 93, 106, 7}},
        {"Image6", {267, 95, 100, 3}},         {"VrClock1", {10, 23, 129, 26}},
        {"Label2", {41, 54, 90, 16}},          {"Label4", {140, 30, 157, 35}},
        {"Image1", {300, 12, 61, 61}},         {"Image7", {300, 67, 61, 6}},
        {"Label1", {119, 134, 26, 13}},        {"Image2", {12, 8, 364, 36}},
        {"Label5", {16, 4, 177, 17}},          {"RzShapeButton8", {200, 0, 30, 26}},
    };
    for (const auto& p : places) {
        auto* widget = test::FindChild<QWidget>(*form, p.name);
        ASSERT_NE(widget, nullptr) << p.name;
        EXPECT_EQ(widget->geometry(), p.rect) << p.name;
    }
    for (const char* hidden : {"CheckBox1", "Label6", "Label7", "Label8", "Label9"}) {
        auto* widget = test::FindChild<QWidget>(*form, hidden);
        ASSERT_NE(widget, nullptr) << hidden;
        EXPECT_FALSE(widget->isVisible()) << hidden;
        EXPECT_FALSE(widget->isEnabled()) << hidden;
    }
}

TEST_F(MainWindow, ResumesWhenALastStationIsRemembered) {
    // last.kor holds a station id and a name, each ending in CRLF; its presence makes the start
    // pick Resume and keeps the logo worker at RunFlag::Run.
    data.Write("last.kor", "100001\r\nCNR\r\n");
    auto form = Create();
    EXPECT_EQ(form->state().PlayMode, StartPick::Resume);
    EXPECT_EQ(session.LogoWorkerRun.load(), RunFlag::Run);
}

TEST_F(MainWindow, RestoresFavouritesKeptAcrossAnUpdateOnce) {
    // The .old copy replaces favor_list.txt and is deleted, so a second start finds nothing to
    // restore; its header, a "0" line and one id give one row in ADOQuery1.
    data.Write("favor_list.old", "id\r\n0\r\n100002\r\n");
    auto form = Create();
    EXPECT_EQ(data.Read("favor_list.txt"), "id\r\n0\r\n100002\r\n");
    EXPECT_FALSE(data.Exists("favor_list.old"));
    EXPECT_EQ(form->tables().ADOQuery1.RowCount(), 1u);
}

TEST_F(MainWindow, ShowsATableErrorAndStillOpensTheWindow) {
    // Created before the window so it captures what the window logs while it starts.
    test::CapturedLog log;
    std::filesystem::remove(data.Path() / "channel_list.txt");
    auto form = Create();
    // The listener reads a plain message; the file and the reason are in the log.
    ASSERT_EQ(messages,
              std::vector<std::string>{"电台列表读取失败：" + data.Slashed() + "channel_list.txt"});
    EXPECT_TRUE(log.Contains("channel_list.txt")) << log.Text();
    EXPECT_FALSE(offsets[0].has_value());
    EXPECT_TRUE(form->isVisible());
    // The steps after the failure did not run: the player was not primed.
    EXPECT_EQ(player.log, "");
}

TEST_F(MainWindow, MenuAreaOpensTheUpdateMenuEverySecondPressWithAnyButton) {
    auto form = Create();
    const QPoint corner = form->geometry().topLeft();
    // The first press opens PopupMenu2 at the window's top-left plus (260, 26) in screen
    // coordinates; the second finds MenuAreaToggle set and only clears it; the third, with the
    // right button at another point of the area, opens the menu again.
    QTest::mousePress(form.get(), Qt::LeftButton, {}, QPoint(280, 10));
    EXPECT_TRUE(Child<QMenu>(*form, "PopupMenu2")->isVisible());
    EXPECT_EQ(Child<QMenu>(*form, "PopupMenu2")->pos(), corner + QPoint(260, 26));
    Child<QMenu>(*form, "PopupMenu2")->hide();
    QTest::mousePress(form.get(), Qt::LeftButton, {}, QPoint(280, 10));
    EXPECT_FALSE(Child<QMenu>(*form, "PopupMenu2")->isVisible());
    EXPECT_FALSE(form->state().MenuAreaToggle);
    QTest::mousePress(form.get(), Qt::RightButton, {}, QPoint(299, 26));
    EXPECT_TRUE(Child<QMenu>(*form, "PopupMenu2")->isVisible());
    Child<QMenu>(*form, "PopupMenu2")->hide();
}

TEST_F(MainWindow, HideAreaHidesAndTheTrayBringsTheWindowBack) {
    auto form = Create();
    // A click at (320, 10) falls in the hide area; CoolTrayIcon1Click shows the window again.
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(320, 10));
    EXPECT_FALSE(form->isVisible());
    form->CoolTrayIcon1Click();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindow, CloseAreaClosesOnlyWithinItsBounds) {
    auto form = Create(true);
    QSignalSpy closed(form.get(), &TForm1::closed);
    // (360, 27) lies one row below the close area and emits nothing; (360, 26) is inside, emits
    // closed once and hides the form.
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(360, 27));
    EXPECT_EQ(closed.count(), 0);
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(360, 26));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindow, DragsOnlyFromTheStripWithExactlyTheLeftButton) {
    auto form = Create();
    struct Case {
        QPoint press;
        Qt::KeyboardModifiers modifiers;
        bool moves;
    };
    // A press at (100, 15) or (300, 10) with no modifier starts a drag; Shift, x = 350 or y = 28
    // leave the window where it is.
    const Case cases[] = {
        {{100, 15}, Qt::NoModifier, true},     {{300, 10}, Qt::NoModifier, true},
        {{100, 15}, Qt::ShiftModifier, false}, {{350, 10}, Qt::NoModifier, false},
        {{100, 28}, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        const QPoint before = form->pos();
        // Called directly, so both the pressed button and the held buttons are exactly LeftButton;
        // the move then goes 30 right and 20 down, which a drag copies onto the window position.
        form->FormMouseDown(Qt::LeftButton, Qt::LeftButton, c.modifiers, c.press.x(), c.press.y());
        form->FormMouseMove(Qt::LeftButton, c.modifiers, c.press.x() + 30, c.press.y() + 20);
        EXPECT_EQ(form->pos() != before, c.moves) << c.press.x() << "," << c.press.y();
        EXPECT_EQ(form->pos(), c.moves ? before + QPoint(30, 20) : before);
    }
}

TEST_F(MainWindow, CloseStopsRunningWorkersAndCopiesTheDefaultLogoWhenAStationWasShown) {
    auto form = Create(true);
    // A shown station gives the close a logo to replace, and it writes temp.gif; the close without
    // workers and without a shown station writes none.
    session.LogoStationId = std::string("100001");
    form->close();
    EXPECT_EQ(session.PlayWorkerRun.load(), RunFlag::Stopped);
    EXPECT_EQ(session.LogoWorkerRun.load(), RunFlag::Stopped);
    EXPECT_EQ(session.SyncWorkerRun.load(), RunFlag::Stopped);
    EXPECT_EQ(session.ClosingFlag.load(), 1);
    EXPECT_TRUE(data.Exists("temp.gif"));
}

// What the logo worker hands over from its thread reaches the window: the
// remembered station's name, the status line and the station's cached logo.
TEST_F(MainWindow, TheLogoWorkerShowsTheRememberedStationInTheWindow) {
    data.Write("last.kor", "100001\r\nCNR\r\n");
    // A cached logo for the remembered station exists before the worker starts.
    std::filesystem::copy_file(session.AppDir + "default.gif", data.Path() / "100001.gif");
    makeLogoWorker = [this] {
        return std::make_shared<TLogoThread>(
            session, std::make_shared<WindowLogoView>(relay, session.AppDir), LogoFetch{});
    };
    auto form = Create();
    auto* logo = Child<QLabel>(*form, "Image1");
    auto* underline = Child<QLabel>(*form, "Image7");
    auto* name = Child<QLabel>(*form, "Label4");
    auto* status = Child<QLabel>(*form, "Label2");
    // qWaitFor processes events while it polls, for up to 20 s, so what the worker hands over from
    // its thread reaches the widgets; Image7 turning visible marks the hand-over as done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return underline->isVisible(); }, 20000));
    EXPECT_FALSE(logo->pixmap().isNull());
    EXPECT_EQ(session.ShownLogoId.Get(), "100001");
    EXPECT_EQ(name->text(), QStringLiteral("CNR"));
    EXPECT_EQ(status->text(), QString::fromUtf8("准备就绪···"));

    // The close asks the worker to stop; joining then ends its thread.
    form->close();
    JoinWorkers(session);
    EXPECT_FALSE(session.LogoWorker);
}

TEST_F(MainWindow, CloseWithoutWorkersEndsAfterItsBoundedWaits) {
    auto form = Create(false);
    form->close();
    // With no workers nothing acknowledges the stop, so the flags stay at AskedToStop once the
    // close's waits end; no station was shown, so no temp.gif.
    EXPECT_EQ(session.PlayWorkerRun.load(), RunFlag::AskedToStop);
    EXPECT_EQ(session.SyncWorkerRun.load(), RunFlag::AskedToStop);
    EXPECT_FALSE(data.Exists("temp.gif"));
}

}  // namespace
}  // namespace korvale
