// The play control on the real window with a recording player: starts and
// stops, the play list ring, previous and next, the refusals, the status line
// and the clock, volume and mute.
#include <filesystem>
#include <optional>

#include <QCoreApplication>
#include <QEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "elapsed_clock.h"
#include "play_window_fixture.h"
#include "playback_monitor.h"

namespace korvale {
namespace {

using test::Child;
using test::StationRow;

// The refusal text for a station that cannot be played: not in the catalogue, not a stream
// address, or not reachable through the play list.
const std::string kUnavailable = "指定频道暂时不可用，请重新选择";

class PlayControl : public test::PlayWindowTest {
  protected:
    void SetUp() override {
        test::PlayWindowTest::SetUp();
        WriteLists(
            {
                {"100001", "中国之声", "http://127.0.0.1:9/one", "1"},
                {"100002", "经济之声", "mms://127.0.0.1/two", "5"},
                {"100003", "音乐之声", "rtsp://127.0.0.1/three", "1"},
                {"100004", "交通广播", "https://127.0.0.1/four", "2"},
                {"100005", "文艺广播", "http://127.0.0.1:9/five", "1"},
                {"100006", "本地文件", "file:///etc/passwd", "1"},
            },
            {
                {"100001", "中国之声", "http://127.0.0.1:9/one", "1"},
                {"100002", "经济之声", "mms://127.0.0.1/two", "5"},
                {"100003", "音乐之声", "rtsp://127.0.0.1/three", "1"},
            },
            {"100004", "100002"});
        form = Create(&player);
        // Cleared after Create so the start-up priming ("volume;url;mute;play;") stays out of the
        // logs the tests check.
        player.log.clear();
    }

    // Points the tree at a child of its root and then forces ListLevel and PlaylistDirty, both
    // read by the start, to the test's values; child 3 is the favourites list held in ADOQuery1.
    void ChooseCategory(int child, ListKind level = ListKind::StationList) {
        Child<QTreeWidget>(*form, "RzTreeView1")
            ->setCurrentItem(
                Child<QTreeWidget>(*form, "RzTreeView1")->topLevelItem(0)->child(child));
        form->state().ListLevel = level;
        form->state().PlaylistDirty = true;
    }
    void ChooseAllStations() {
        Child<QTreeWidget>(*form, "RzTreeView1")
            ->setCurrentItem(Child<QTreeWidget>(*form, "RzTreeView1")->topLevelItem(0));
        form->state().ListLevel = ListKind::StationList;
        form->state().PlaylistDirty = true;
    }
    // Sets DBGridEh1's current row and calls DBGridEh1DblClick directly, without mouse events.
    void DoubleClickRecommended(int row) {
        Child<QTableView>(*form, "DBGridEh1")
            ->setCurrentIndex(Child<QTableView>(*form, "DBGridEh1")->model()->index(row, 0));
        form->DBGridEh1DblClick();
    }
    std::string Status() const { return Child<QLabel>(*form, "Label2")->text().toStdString(); }
    std::string Name() const { return Child<QLabel>(*form, "Label4")->text().toStdString(); }
    // The digits the clock shows, as its name reads them after "已收听 ".
    std::string Clock() const {
        const QString name = Child<QLCDNumber>(*form, "VrClock1")->accessibleName();
        return name.mid(name.indexOf(QLatin1Char(' ')) + 1).toStdString();
    }
    // The clock a minute and five seconds after the start, give or take the test's own time.
    bool ShowsAMinuteAndFive() const {
        const std::string shown = Clock();
        return shown == "00:01:05" || shown == "00:01:06" || shown == "00:01:07";
    }
    // Compares the play button's icon with the named image in AppDir; start.kor shows while
    // stopped, stop.kor while playing.
    bool Face(const char* file) const {
        return test::ShowsFace(Child<QToolButton>(*form, "RzShapeButton1"), session.AppDir, file);
    }

    test::RecordingPlayer player;
    std::unique_ptr<TForm1> form;
};

TEST_F(PlayControl, StartsTheChosenRowAndHandsItsAddressToTheMonitor) {
    EXPECT_TRUE(Face("start.kor"));
    DoubleClickRecommended(1);

    EXPECT_TRUE(form->state().IsPlaying);
    EXPECT_EQ(form->state().PlayMode, StartPick::Resume);
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Play);
    EXPECT_EQ(session.CurrentUrl.Get(), "mms://127.0.0.1/two");
    EXPECT_EQ(session.CurrentStationId.Get(), "100002");
    EXPECT_EQ(session.LogoStationId.Get(), "100002");
    EXPECT_EQ(Name(), "经济之声");
    EXPECT_EQ(Status(), "正在连接···");
    // Label2 keeps a width of 100 whatever its text.
    EXPECT_EQ(Child<QLabel>(*form, "Label2")->width(), 100);
    EXPECT_EQ(Clock(), "00:00:00");
    EXPECT_TRUE(Child<QTimer>(*form, "Timer1")->isActive());
    EXPECT_TRUE(Face("stop.kor"));
    // The ring starts at the chosen station, runs through the rest of the shown list in order,
    // wrapping round, and ends with the chosen station again: row 1 of 100001, 100002, 100003
    // gives 100002, 100003, 100001, 100002.
    EXPECT_EQ(data.Read("tmpId.txt"), "100002\r\n100003\r\n100001\r\n100002\r\n");
    // Writing the ring clears PlaylistDirty, and last.kor gets the station's id and name.
    EXPECT_FALSE(form->state().PlaylistDirty);
    EXPECT_EQ(LastStationFile(), "100002\r\n经济之声\r\n");
    // The monitor switches the player; the play control leaves it alone.
    EXPECT_EQ(player.log, "");
    EXPECT_TRUE(form->updatesEnabled());
    EXPECT_TRUE(messages.empty());
}

TEST_F(PlayControl, StopsThenResumesTheSameStationWithThePlayButton) {
    DoubleClickRecommended(0);
    session.MonitoredUrl = session.CurrentUrl.Get();  // as the monitor leaves it

    // The first start left PlayMode at Resume, so this press stops: PlayRequest Stop for the
    // monitor, MonitoredUrl cleared, status "已停止 " with its trailing space, Timer1 off.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton1"), Qt::LeftButton);
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Stop);
    EXPECT_FALSE(form->state().IsPlaying);
    EXPECT_EQ(session.MonitoredUrl.Get(), "");
    EXPECT_EQ(Status(), "已停止 ");
    EXPECT_FALSE(Child<QTimer>(*form, "Timer1")->isActive());
    EXPECT_TRUE(Face("start.kor"));

    session.PlayRequestState = PlayRequest::Idle;  // the monitor carried out the stop
    session.MonitoredUrl = std::string("http://127.0.0.1:9/one");
    // With PlayMode still Resume, the next press resumes CurrentStationId, 100001.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton1"), Qt::LeftButton);
    EXPECT_TRUE(form->state().IsPlaying);
    EXPECT_EQ(session.CurrentStationId.Get(), "100001");
    EXPECT_EQ(session.CurrentUrl.Get(), "http://127.0.0.1:9/one");
    // A resume clears the applied address so the monitor opens the stream again.
    EXPECT_EQ(session.MonitoredUrl.Get(), "");
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Play);
    EXPECT_TRUE(Face("stop.kor"));
}

TEST_F(PlayControl, NextAndPreviousWalkThePlayListAndWrapBothWays) {
    DoubleClickRecommended(2);  // ring 100003, 100001, 100002, 100003
    const std::string ring = data.Read("tmpId.txt");
    ASSERT_EQ(ring, "100003\r\n100001\r\n100002\r\n100003\r\n");

    struct Step {
        bool next;
        const char* id;
        const char* name;
    };
    const Step steps[] = {
        {true, "100001", "中国之声"}, {true, "100002", "经济之声"},  {true, "100003", "音乐之声"},
        {true, "100001", "中国之声"}, {false, "100003", "音乐之声"}, {false, "100002", "经济之声"},
    };
    // Next from 100003 reads the ring after the current id: 100001, 100002, 100003, then, as the
    // ring starts and ends with 100003, 100001 again; Previous from 100001 goes back to 100003.
    for (const auto& step : steps) {
        QTest::mouseClick(step.next ? Child<QToolButton>(*form, "RzShapeButton4")
                                    : Child<QToolButton>(*form, "RzShapeButton3"),
                          Qt::LeftButton);
        EXPECT_EQ(session.CurrentStationId.Get(), step.id);
        EXPECT_EQ(Name(), step.name);
        EXPECT_EQ(form->state().PlayMode, StartPick::Resume);
        EXPECT_TRUE(form->state().IsPlaying);
        EXPECT_EQ(LastStationFile(), std::string(step.id) + "\r\n" + step.name + "\r\n");
    }
    // Previous and next never rewrite the play list.
    EXPECT_EQ(data.Read("tmpId.txt"), ring);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(form->updatesEnabled());
}

TEST_F(PlayControl, LookUpKeepsTheShownListsFilterAndSelection) {
    ChooseAllStations();
    CatalogueTable& all = form->tables().ADOTable3;
    // With type='1' the view holds 100001, 100003, 100005, 100006, so index 2 is 100005.
    ASSERT_TRUE(all.SetFilter("type='1'").ok());
    form->state().ListFilter = "type='1'";
    ASSERT_TRUE(all.SetCurrentIndex(2));
    ASSERT_EQ(*all.FieldByPos(0), "100005");

    // Resume a station the filtered list does not show.
    form->state().PlayMode = StartPick::Resume;
    session.CurrentStationId = std::string("100004");
    form->RzShapeButton1Click();

    // 100004 has type "2" and is outside the filtered view; the lookup still finds its address and
    // name, and the view's filter, its four rows and current row 100005 come through untouched.
    EXPECT_EQ(session.CurrentUrl.Get(), "https://127.0.0.1/four");
    EXPECT_EQ(Name(), "交通广播");
    EXPECT_TRUE(all.Filtered());
    EXPECT_EQ(all.FilterText(), "type='1'");
    EXPECT_EQ(all.RowCount(), 4u);
    EXPECT_EQ(*all.FieldByPos(0), "100005");
    EXPECT_TRUE(form->updatesEnabled());
}

TEST_F(PlayControl, FavouritesPlayListLeavesOutThePlaceholder) {
    ChooseCategory(3);
    // Two favourites; First puts the query on 100004, and the ring holds 100004 then 100002,
    // closed by 100004.
    ASSERT_EQ(form->tables().ADOQuery1.RowCount(), 2u);
    form->tables().ADOQuery1.First();
    form->RzShapeButton1Click();
    EXPECT_EQ(session.CurrentStationId.Get(), "100004");
    EXPECT_EQ(data.Read("tmpId.txt"), "100004\r\n100002\r\n100004\r\n");
}

TEST_F(PlayControl, AStartWithAnUnchangedListLeavesThePlayListAlone) {
    data.Write("tmpId.txt", "100001\r\n100001\r\n");
    // With PlaylistDirty false the start leaves tmpId.txt as it is, even though 100002, the
    // station started, is not in it.
    form->state().PlaylistDirty = false;
    DoubleClickRecommended(1);
    EXPECT_EQ(session.CurrentStationId.Get(), "100002");
    EXPECT_EQ(data.Read("tmpId.txt"), "100001\r\n100001\r\n");
}

TEST_F(PlayControl, DrivesAStalledPlayerItselfAndTellsTheMonitor) {
    session.PlayStartedFlag = 1;
    player.SetMute(true);  // the start-up priming never came through
    player.log.clear();
    DoubleClickRecommended(0);
    // With PlayStartedFlag at 1 the play control drives the player itself, stop, address, play,
    // unmute, then clears the flag and records the address in MonitoredUrl for the monitor.
    EXPECT_EQ(player.log, "stop;url;play;unmute;");
    EXPECT_EQ(player.URL(), "http://127.0.0.1:9/one");
    EXPECT_EQ(session.PlayStartedFlag.load(), 0);
    EXPECT_EQ(session.MonitoredUrl.Get(), "http://127.0.0.1:9/one");
}

// Each refusal leaves the station, the files and the player as they were.
struct Refusal {
    const char* what;
    std::function<void()> prepare;
    // std::nullopt: the refusal must raise no message at all.
    std::optional<std::string> message;
};

TEST_F(PlayControl, RefusesStartsThatHaveNoStationToPlay) {
    const Refusal refusals[] = {
        {"an area list is shown",
         [this] {
             ChooseCategory(2, ListKind::AreaList);
             form->state().PlayMode = StartPick::ShownRow;
         },
         "请指定频道"},
        {"a type list is shown",
         [this] {
             ChooseCategory(1, ListKind::TypeList);
             form->state().PlayMode = StartPick::ShownRow;
         },
         "请指定频道"},
        {"the station list is empty",
         [this] {
             ChooseAllStations();
             // type='7' matches no catalogue row, so the start finds nothing to play and stays
             // silent.
             ASSERT_TRUE(form->tables().ADOTable3.SetFilter("type='7'").ok());
             form->state().PlayMode = StartPick::ShownRow;
         },
         std::nullopt},
        {"the station's address is not a stream",
         [this] {
             ChooseAllStations();
             ASSERT_TRUE(form->tables().ADOTable3.SetCurrentIndex(5));
             form->state().PlayMode = StartPick::ShownRow;
         },
         kUnavailable},
        {"the station to resume is not in the catalogue",
         [this] {
             form->state().PlayMode = StartPick::Resume;
             session.CurrentStationId = std::string("999999");
         },
         kUnavailable},
        {"the play list is missing",
         [this] {
             form->state().PlayMode = StartPick::Next;
             session.CurrentStationId = std::string("100001");
         },
         kUnavailable},
        {"the play list cannot be read",
         [this] {
             // A directory under the play list's name makes the file unreadable.
             std::filesystem::create_directory(data.Path() / "tmpId.txt");
             form->state().PlayMode = StartPick::Previous;
             session.CurrentStationId = std::string("100001");
         },
         kUnavailable},
        {"the station is not in the play list",
         [this] {
             // The ring exists but lacks 100001, the current station.
             data.Write("tmpId.txt", "100002\r\n100003\r\n100002\r\n");
             form->state().PlayMode = StartPick::Next;
             session.CurrentStationId = std::string("100001");
         },
         kUnavailable},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // Each case starts clean: messages cleared, ADOTable3 unfiltered, no tmpId.txt and no
        // last.kor; remove_all also takes away the directory one case puts in tmpId.txt's place.
        messages.clear();
        form->tables().ADOTable3.FilterOff();
        std::filesystem::remove_all(data.Path() / "tmpId.txt");
        std::filesystem::remove(data.Path() / "last.kor");
        refusal.prepare();
        // Read after prepare so the check can show that the refusal left the mode the case set.
        const StartPick mode = form->state().PlayMode;
        form->RzShapeButton1Click();
        EXPECT_EQ(messages, refusal.message ? std::vector<std::string>{*refusal.message}
                                            : std::vector<std::string>{});
        EXPECT_FALSE(form->state().IsPlaying);
        EXPECT_EQ(form->state().PlayMode, mode);
        EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Idle);
        EXPECT_EQ(session.CurrentUrl.Get(), "");
        EXPECT_EQ(Name(), "");
        EXPECT_FALSE(data.Exists("last.kor"));
        EXPECT_TRUE(Face("start.kor"));
        EXPECT_TRUE(form->updatesEnabled());
        EXPECT_EQ(player.log, "");
    }
}

TEST_F(PlayControl, AnEmptyFavouritesListIsRefusedWithItsMessageAtItsPlace) {
    WriteLists({{"100001", "中国之声", "http://127.0.0.1:9/one"}},
               {{"100001", "中国之声", "http://127.0.0.1:9/one"}});
    // The favourites are rewritten empty, and ReopenTables makes the form's tables read the new
    // files before ChooseCategory(3) shows them.
    ASSERT_TRUE(form->tables().ReopenTables().ok());
    ChooseCategory(3);
    form->state().PlayMode = StartPick::ShownRow;
    form->RzShapeButton1Click();
    ASSERT_EQ(messages, std::vector<std::string>{"播放列表为空！"});
    // This refusal places its message at (100, 200).
    EXPECT_EQ(offsets[0], QPoint(100, 200));
    EXPECT_FALSE(form->state().IsPlaying);
    EXPECT_FALSE(Child<QTimer>(*form, "Timer1")->isActive());
}

TEST_F(PlayControl, ARefusedNextWhileAStationPlaysOnLeavesThePlayButtonAbleToStop) {
    DoubleClickRecommended(0);
    std::filesystem::remove(data.Path() / "tmpId.txt");
    // With tmpId.txt gone Next refuses, but the station already playing goes on: IsPlaying,
    // PlayRequest Play and the stop face remain, and PlayMode keeps Next, so the following press
    // of RzShapeButton1 stops.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton4"), Qt::LeftButton);
    EXPECT_EQ(messages, std::vector<std::string>{kUnavailable});
    EXPECT_TRUE(form->state().IsPlaying);
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Play);
    EXPECT_TRUE(Face("stop.kor"));
    EXPECT_EQ(form->state().PlayMode, StartPick::Next);

    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton1"), Qt::LeftButton);
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Stop);
    EXPECT_EQ(Status(), "已停止 ");
}

TEST_F(PlayControl, NextGoesPastAStationMissingFromTheCatalogue) {
    DoubleClickRecommended(0);
    // The ring now holds 777777, absent from the catalogue, between 100001 and 100003: the first
    // Next refuses and keeps 中国之声, the second reaches 100003.
    data.Write("tmpId.txt", "100001\r\n777777\r\n100003\r\n100001\r\n");
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton4"), Qt::LeftButton);
    EXPECT_EQ(messages, std::vector<std::string>{kUnavailable});
    EXPECT_EQ(Name(), "中国之声");
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton4"), Qt::LeftButton);
    EXPECT_EQ(session.CurrentStationId.Get(), "100003");
    EXPECT_EQ(Name(), "音乐之声");
}

TEST_F(PlayControl, DoubleClickOnAnEmptyListDoesNothing) {
    ASSERT_TRUE(form->tables().ADOTable0.SetFilter("type='7'").ok());
    ASSERT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 0);
    // ADOTable0 filtered to no rows leaves DBGridEh1 empty; Resume is set first so that a start
    // attempt would show as a changed PlayMode.
    form->state().PlayMode = StartPick::Resume;
    form->DBGridEh1DblClick();
    EXPECT_EQ(form->state().PlayMode, StartPick::Resume);
    EXPECT_FALSE(form->state().IsPlaying);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PlayControl, StatusTimerShowsThePlayersStateAndTheListeningTime) {
    DoubleClickRecommended(0);
    struct Case {
        int state;
        const char* status;
    };
    const Case cases[] = {
        {wmppsTransitioning, "正在连接···"}, {wmppsBuffering, "正在缓冲···"},
        {wmppsPlaying, "正在播放···"},       {wmppsMediaEnded, "正在播放···"},
        {wmppsReady, "准备就绪···"},         {wmppsStopped, "准备就绪···"},
    };
    // Started a minute and five seconds ago.
    const int now = QTime::currentTime().msecsSinceStartOfDay();
    // PlayStartTime is the time of day 65 000 ms ago, through TimeOfDayFraction, so a running
    // clock shows about 00:01:05.
    form->state().PlayStartTime = TimeOfDayFraction(now - 65'000);
    for (const auto& c : cases) {
        player.state = c.state;
        form->Timer1Timer();
        EXPECT_EQ(Status(), c.status) << c.state;
        EXPECT_EQ(Child<QLabel>(*form, "Label2")->width(), 100);
        // Ready shows the clock at zero; each other state shows the time since PlayStartTime.
        if (c.state == wmppsReady)
            EXPECT_EQ(Clock(), "00:00:00");
        else
            EXPECT_TRUE(ShowsAMinuteAndFive()) << Clock();
    }
}

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
  public:
    // Installs itself as the widget's event filter; counts each Paint event and returns false so
    // the painting still goes ahead.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(PlayControl, TheStatusLineAndTheClockRepaintOnlyWhenTheirTextChanges) {
    const std::string url = "http://127.0.0.1:9/one";
    DoubleClickRecommended(0);
    auto* status = Child<QLabel>(*form, "Label2");
    auto* clock = Child<QLCDNumber>(*form, "VrClock1");
    // Three passes of processEvents let queued updates turn into paints before the counters are
    // read.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // Steps repeat a state or a report so that some leave the text unchanged; each step installs
    // fresh counters and expects a paint exactly when the text differs from the one before.
    const struct {
        int playerState;
        std::optional<AttemptReport> report;
    } steps[] = {
        {wmppsTransitioning, std::nullopt},
        {wmppsTransitioning, std::nullopt},
        {wmppsReady, AttemptReport{AttemptReport::Kind::Retrying, 3, url}},
        {wmppsReady, std::nullopt},
        {wmppsReady, AttemptReport{AttemptReport::Kind::Retrying, 3, url}},
        {wmppsReady, AttemptReport{AttemptReport::Kind::Retrying, 2, url}},
        {wmppsPlaying, AttemptReport{AttemptReport::Kind::Playing, 0, url}},
        {wmppsPlaying, std::nullopt},
        {wmppsPlaying, std::nullopt},
    };
    settle();
    for (const auto& step : steps) {
        const QString statusBefore = status->text();
        const QString clockBefore = clock->accessibleName();
        PaintCounter statusPaints(status);
        PaintCounter clockPaints(clock);
        player.state = step.playerState;
        if (step.report)
            form->ShowPlayAttempt(*step.report);
        form->Timer1Timer();
        settle();
        SCOPED_TRACE(status->text().toStdString() + " " + clock->accessibleName().toStdString());
        // A change is painted; an unchanged text is not painted again.
        EXPECT_EQ(statusPaints.count > 0, status->text() != statusBefore);
        EXPECT_EQ(clockPaints.count > 0, clock->accessibleName() != clockBefore);
    }
    EXPECT_EQ(Status(), "正在播放···");
}

TEST_F(PlayControl, TheStatusTimerTicksOncePerClockSecondWhilePlayingAndFollowsTheMonitor) {
    DoubleClickRecommended(0);
    auto* timer = Child<QTimer>(*form, "Timer1");
    EXPECT_EQ(timer->interval(), 300);  // connecting

    player.state = wmppsPlaying;
    form->Timer1Timer();
    EXPECT_EQ(Status(), "正在播放···");
    EXPECT_TRUE(timer->isActive());
    // The next tick comes just after the clock's next second.
    EXPECT_GT(timer->interval(), 0);
    // 1005 leaves 5 ms beyond a full second; qWaitFor then waits up to 5 s for the shown digits to
    // change.
    EXPECT_LE(timer->interval(), 1000 + 5);
    const std::string shown = Clock();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Clock() != shown; }, 5000));

    // A new state of the player, as the monitor's trace tells it, shows at once.
    player.state = wmppsBuffering;
    // A PlayMonitor trace line refreshes the status at once from the player's state and puts the
    // tick back to 300 ms.
    form->ShowTrace(TraceLine::PlayMonitor, QStringLiteral("buffering"));
    EXPECT_NE(Status(), "正在播放···");
    EXPECT_EQ(timer->interval(), 300);
}

TEST_F(PlayControl, StatusSaysConnectingWhileTheMonitorReopensTheStream) {
    DoubleClickRecommended(0);
    form->state().PlayStartTime =
        TimeOfDayFraction(QTime::currentTime().msecsSinceStartOfDay() - 65'000);
    player.state = wmppsPlaying;
    form->Timer1Timer();
    // A reconnecting notice for the current address keeps the status at connecting even while the
    // player reports Ready, and the clock keeps counting from PlayStartTime; false hands the
    // status back to the player's state.
    form->ShowPlayReconnecting("http://127.0.0.1:9/one", true);
    EXPECT_EQ(Status(), "正在连接···");
    player.state = wmppsReady;
    form->Timer1Timer();
    EXPECT_EQ(Status(), "正在连接···");
    // The listening goes on: the clock is not reset between the attempts.
    EXPECT_TRUE(ShowsAMinuteAndFive()) << Clock();
    form->ShowPlayReconnecting("http://127.0.0.1:9/one", false);
    form->Timer1Timer();
    EXPECT_EQ(Status(), "准备就绪···");

    // A notice about a station left behind is ignored.
    form->ShowPlayReconnecting("http://127.0.0.1:9/old", true);
    form->Timer1Timer();
    EXPECT_EQ(Status(), "准备就绪···");
}

TEST_F(PlayControl, StatusTellsHowTheAttemptsStandAndTheClockWaitsForAudio) {
    const std::string url = "http://127.0.0.1:9/one";
    DoubleClickRecommended(0);
    form->state().PlayStartTime =
        TimeOfDayFraction(QTime::currentTime().msecsSinceStartOfDay() - 65'000);
    struct Case {
        AttemptReport report;
        int playerState;
        const char* status;
    };
    // Whatever the player shows between attempts, the line says what the
    // monitor is doing, and the clock holds at zero.
    const Case cases[] = {
        {{AttemptReport::Kind::Connecting, 0, url}, wmppsReady, "正在连接···"},
        {{AttemptReport::Kind::Connecting, 0, url}, wmppsStopped, "正在连接···"},
        {{AttemptReport::Kind::Retrying, 4, url}, wmppsReady, "连接失败，4秒后重试"},
        {{AttemptReport::Kind::Retrying, 30, url}, wmppsMediaEnded, "连接失败，30秒后重试"},
        {{AttemptReport::Kind::Offline, 2, url}, wmppsReady, "网络不可用"},
        {{AttemptReport::Kind::Connecting, 0, url}, wmppsTransitioning, "正在连接···"},
    };
    for (const auto& c : cases) {
        player.state = c.playerState;
        // Checked twice, straight after the report and after a timer tick, which must not
        // overwrite the report's text with the player's state.
        form->ShowPlayAttempt(c.report);
        EXPECT_EQ(Status(), c.status);
        form->Timer1Timer();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Clock(), "00:00:00");
        EXPECT_TRUE(Face("stop.kor"));
    }
    // A report about another station is stale.
    form->ShowPlayAttempt({AttemptReport::Kind::Offline, 0, "http://127.0.0.1:9/old"});
    // 正在连接··· is left from the last case; the Offline report for /old does not replace it.
    EXPECT_EQ(Status(), "正在连接···");

    // Audio: the player's own states again, and the clock runs from now.
    player.state = wmppsPlaying;
    form->ShowPlayAttempt({AttemptReport::Kind::Playing, 0, url});
    EXPECT_EQ(Status(), "正在播放···");
    // The clock restarts from the Playing report, so it reads 00:00:00 or, if a second ticked over
    // meanwhile, 00:00:01.
    EXPECT_TRUE(Clock() == "00:00:00" || Clock() == "00:00:01") << Clock();
}

TEST_F(PlayControl, TheSameStationAgainRestartsWhileItConnectsAndPlaysOnOnceItPlays) {
    const std::string url = "http://127.0.0.1:9/one";
    DoubleClickRecommended(0);
    session.MonitoredUrl = url;  // as the monitor leaves it
    player.state = wmppsReady;   // between two attempts
    form->ShowPlayAttempt({AttemptReport::Kind::Retrying, 3, url});

    // During retries a second double-click on the same row clears MonitoredUrl so the monitor
    // opens the stream anew, and the status returns to connecting with the clock at zero.
    DoubleClickRecommended(0);
    EXPECT_EQ(session.MonitoredUrl.Get(), "");  // the monitor opens it afresh
    EXPECT_EQ(Status(), "正在连接···");
    form->Timer1Timer();
    EXPECT_EQ(Status(), "正在连接···");
    EXPECT_EQ(Clock(), "00:00:00");
    EXPECT_TRUE(Face("stop.kor"));
    EXPECT_TRUE(form->state().IsPlaying);

    session.MonitoredUrl = url;
    player.state = wmppsPlaying;
    form->ShowPlayAttempt({AttemptReport::Kind::Playing, 0, url});
    // Once the Playing report came, the same double-click leaves MonitoredUrl set and the status
    // stays at playing.
    DoubleClickRecommended(0);
    EXPECT_EQ(session.MonitoredUrl.Get(), url);  // no restart of a playing stream
    form->Timer1Timer();
    EXPECT_EQ(Status(), "正在播放···");
    EXPECT_TRUE(Face("stop.kor"));
}

// The volume bar and the mute button, driven through the mouse.
class VolumeControl : public PlayControl {
  protected:
    // The volume the bar shows: its lit columns, checked row by row.
    int BarShows() const {
        // Counts lit columns along the top row, then checks each pixel of all three rows: lit[row]
        // left of that count, dark[row] from it on, returning -1 on any mismatch; at volume 45
        // columns 0 to 44 are lit.
        const QImage bar = Child<QLabel>(*form, "Image6")->pixmap().toImage();
        const QColor lit[] = {{255, 170, 0}, {254, 150, 0}, {253, 121, 0}};
        const QColor dark[] = {{45, 46, 48}, {57, 58, 61}, {69, 71, 75}};
        int columns = 0;
        while (columns < bar.width() && bar.pixelColor(columns, 0) == lit[0])
            ++columns;
        for (int row = 0; row < 3; ++row) {
            for (int x = 0; x < bar.width(); ++x) {
                if (bar.pixelColor(x, row) != (x < columns ? lit[row] : dark[row]))
                    return -1;
            }
        }
        return columns;
    }
    void PressBar(int x) {
        // y = 1 is the middle row of the three-pixel bar; x maps straight to the volume.
        QTest::mousePress(Child<QLabel>(*form, "Image6"), Qt::LeftButton, {}, QPoint(x, 1));
    }
    void ReleaseBar(int x) {
        QTest::mouseRelease(Child<QLabel>(*form, "Image6"), Qt::LeftButton, {}, QPoint(x, 1));
    }
    void ClickMute() {
        QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton7"), Qt::LeftButton);
    }
    bool MuteFace(const char* file) const {
        return test::ShowsFace(Child<QToolButton>(*form, "RzShapeButton7"), session.AppDir, file);
    }
};

TEST_F(VolumeControl, APressOnTheBarSetsTheVolumeAndPaintsIt) {
    EXPECT_EQ(player.Volume(), 60);
    EXPECT_EQ(BarShows(), 60);
    // 0, 45 and 99 cover both ends and the middle; the press starts a drag and sets the volume,
    // the release ends the drag.
    for (int x : {0, 45, 99}) {
        PressBar(x);
        EXPECT_TRUE(form->state().VolumeDragging);
        ReleaseBar(x);
        EXPECT_FALSE(form->state().VolumeDragging);
        EXPECT_EQ(player.Volume(), x);
        EXPECT_EQ(BarShows(), x);
    }
}

TEST_F(VolumeControl, TheFrameActsAsTheBarThreePixelsFurtherRight) {
    struct Case {
        int frameX;
        int volume;  // -1: the press changes nothing
    };
    // The frame sits three pixels left of the bar, so frame x 3 is volume 0, 50 is 47 and 103 is
    // 100; x 2, 104 and 105 lie outside the bar's columns and leave 33.
    const Case cases[] = {{2, -1}, {3, 0}, {50, 47}, {103, 100}, {104, -1}, {105, -1}};
    for (const auto& c : cases) {
        // volDown(33) and Image6MouseUp put the volume at 33 with no drag under way, so a press
        // that changes nothing reads 33.
        form->volDown(33);
        form->Image6MouseUp();
        // The frame's top row lies above the bar, so the frame itself gets the press.
        QTest::mousePress(Child<QLabel>(*form, "Image5"), Qt::LeftButton, {}, QPoint(c.frameX, 0));
        EXPECT_EQ(player.Volume(), c.volume < 0 ? 33 : c.volume) << c.frameX;
        EXPECT_EQ(BarShows(), c.volume < 0 ? 33 : c.volume) << c.frameX;
        QTest::mouseRelease(Child<QLabel>(*form, "Image5"), Qt::LeftButton, {},
                            QPoint(c.frameX, 0));
        EXPECT_FALSE(form->state().VolumeDragging);
    }
}

TEST_F(VolumeControl, ADragBeyondTheBarStaysOnTheScaleAndEndsAtTheRelease) {
    PressBar(50);
    QTest::mouseMove(Child<QLabel>(*form, "Image6"), QPoint(70, 1));
    EXPECT_EQ(player.Volume(), 70);
    // Past the right end the volume clamps to 100, past the left end to 0; after the release a
    // move no longer changes it.
    QTest::mouseMove(Child<QLabel>(*form, "Image6"), QPoint(160, 1));
    EXPECT_EQ(player.Volume(), 100);
    EXPECT_EQ(BarShows(), 100);
    QTest::mouseMove(Child<QLabel>(*form, "Image6"), QPoint(-40, 1));
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_EQ(BarShows(), 0);
    ReleaseBar(-40);
    EXPECT_FALSE(form->state().VolumeDragging);
    QTest::mouseMove(Child<QLabel>(*form, "Image6"), QPoint(80, 1));
    EXPECT_EQ(player.Volume(), 0);
}

TEST_F(VolumeControl, ADragFromTheFrameReleasedBeyondItEnds) {
    // Frame x 40 is volume 37, 60 is 57; unlike the bar, a frame move beyond the bar's columns is
    // dropped rather than clamped.
    QTest::mousePress(Child<QLabel>(*form, "Image5"), Qt::LeftButton, {}, QPoint(40, 0));
    EXPECT_EQ(player.Volume(), 37);
    form->Image5MouseMove(60, 0);
    EXPECT_EQ(player.Volume(), 57);
    form->Image5MouseMove(140, 0);  // beyond the frame's bar columns: ignored
    EXPECT_EQ(player.Volume(), 57);
    form->Image5MouseUp();
    EXPECT_FALSE(form->state().VolumeDragging);
    // After Image5MouseUp the drag is over, so a bar move at 20 leaves 57.
    form->Image6MouseMove(20);
    EXPECT_EQ(player.Volume(), 57);
}

TEST_F(VolumeControl, MuteRemembersTheVolumeAndTheBarIgnoresTheMouseMeanwhile) {
    PressBar(45);
    ReleaseBar(45);
    EXPECT_TRUE(MuteFace("vol1.kor"));
    // Mute saves 45 as SavedVolume, sets the player's volume and the bar to 0 and switches the
    // face to vol2.kor.
    ClickMute();
    EXPECT_TRUE(form->state().Muted);
    EXPECT_EQ(form->state().SavedVolume, 45);
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_EQ(BarShows(), 0);
    EXPECT_TRUE(MuteFace("vol2.kor"));

    // While muted, a press and drag on the bar leave the volume at 0 and no drag in progress.
    PressBar(80);
    QTest::mouseMove(Child<QLabel>(*form, "Image6"), QPoint(90, 1));
    ReleaseBar(90);
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_FALSE(form->state().VolumeDragging);

    // Unmute restores SavedVolume, 45, to the player and the bar.
    ClickMute();
    EXPECT_FALSE(form->state().Muted);
    EXPECT_EQ(player.Volume(), 45);
    EXPECT_EQ(BarShows(), 45);
    EXPECT_TRUE(MuteFace("vol1.kor"));
    // The player's own mute belongs to the start-up priming and is not used here.
    EXPECT_EQ(player.log.find("mute;"), std::string::npos);
}

TEST_F(VolumeControl, MuteDecidesByThePlayersVolume) {
    PressBar(0);
    ReleaseBar(0);
    ClickMute();  // a bar dragged to 0 counts as muted: this press "unmutes" to 0
    // Muted stays false, the volume stays 0 and the face stays vol1.kor.
    EXPECT_FALSE(form->state().Muted);
    EXPECT_EQ(player.Volume(), 0);
    EXPECT_EQ(BarShows(), 0);
    EXPECT_TRUE(MuteFace("vol1.kor"));
}

}  // namespace
}  // namespace korvale
