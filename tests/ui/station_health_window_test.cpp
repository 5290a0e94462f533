// Station health in the window: stations that could not be reached are dimmed
// and say so to screen readers in every list, and previous and next pass over
// recent failures while a double-click still plays them.
#include <chrono>
#include <memory>
#include <thread>

#include <QAbstractItemModel>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <QTreeWidget>

#include "health_store.h"
#include "play_window_fixture.h"
#include "table_model.h"

namespace korvale {
namespace {

using test::Child;

// Appended to a station's accessible text while it is marked unreachable; the displayed name stays
// as it is.
const QString kUnreachable = QString::fromUtf8("（暂时无法连接）");

// Failures carry wall-clock seconds, and a failure eleven minutes old is treated differently from
// a fresh one, so recency is judged against this real clock.
std::chrono::sys_seconds Now() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

class StationHealthWindow : public test::PlayWindowTest {
  protected:
    // The same four stations make both all stations and the recommended list. Their loopback
    // addresses are never opened, since the window plays through the recording player.
    void SetUp() override {
        test::PlayWindowTest::SetUp();
        const std::vector<test::StationRow> stations = {
            {"100001", "中国之声", "http://127.0.0.1:9/one"},
            {"100002", "经济之声", "http://127.0.0.1:9/two"},
            {"100003", "音乐之声", "http://127.0.0.1:9/three"},
            {"100004", "交通广播", "http://127.0.0.1:9/four"},
        };
        WriteLists(stations, stations);
        // Made before any Open, so failures a test records first are already in the store when the
        // window is built.
        health = std::make_shared<HealthStore>(data.Path() / "station_health.txt");
    }

    void Open() {
        MainWindowParts parts = Parts();
        parts.player = &player;
        parts.health = health;
        form = Show(std::move(parts));
    }

    QTableView* Grid() const { return Child<QTableView>(*form, "DBGridEh1"); }
    QString Accessible(int row) const {
        return Grid()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    }
    bool Dimmed(int row) const {
        return Grid()->model()->index(row, 0).data(kStationUnreachableRole).toBool();
    }
    // The brightest red among the name's pixels: silver text is far brighter
    // than the dimmed one.
    int BrightestName(int row) const {
        // Only the red channel of the cell is scanned. The rectangle skips 34 pixels on the left
        // and 2 at top and bottom, and plain text must reach above 150 while dimmed text stays
        // under 130.
        const QImage image = Grid()->viewport()->grab().toImage();
        const QRect cell =
            Grid()->visualRect(Grid()->model()->index(row, 0)).adjusted(34, 2, 0, -2);
        int brightest = 0;
        // The width bound keeps pixelColor inside the grabbed image when the cell runs past the
        // viewport's right edge.
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right() && x < image.width(); ++x)
                brightest = std::max(brightest, image.pixelColor(x, y).red());
        return brightest;
    }
    void DoubleClick(int row) {
        // Sets the current row and calls the handler directly, with no mouse events.
        Grid()->setCurrentIndex(Grid()->model()->index(row, 0));
        form->DBGridEh1DblClick();
    }
    void Step(bool next) {
        QTest::mouseClick(Child<QToolButton>(*form, next ? "RzShapeButton4" : "RzShapeButton3"),
                          Qt::LeftButton);
    }

    test::RecordingPlayer player;
    std::shared_ptr<HealthStore> health;
    std::unique_ptr<TForm1> form;
};

TEST_F(StationHealthWindow, AFailedStationIsDimmedAndSaysSoToScreenReaders) {
    health->RecordFailure("100002", Now());
    Open();
    EXPECT_EQ(Accessible(0), QString::fromUtf8("中国之声"));
    EXPECT_EQ(Accessible(1), QString::fromUtf8("经济之声") + kUnreachable);
    EXPECT_FALSE(Dimmed(0));
    EXPECT_TRUE(Dimmed(1));
    // The visible name stays the name.
    EXPECT_EQ(Grid()->model()->index(1, 0).data(Qt::DisplayRole).toString(),
              QString::fromUtf8("经济之声"));
    // Row 2 has no recorded failure and sits beside the dimmed row 1, so it gives the brightness
    // to compare against.
    const int plain = BrightestName(2);
    const int dimmed = BrightestName(1);
    EXPECT_GT(plain, 150);
    EXPECT_LT(dimmed, 130);
}

TEST_F(StationHealthWindow, MarksFollowOutcomesRecordedOnAnotherThreadInEveryList) {
    Open();
    ASSERT_FALSE(Dimmed(1));
    // The thread is joined at once, yet the repaint is still waited for, because the window takes
    // the change in later on its own thread.
    std::thread monitor([this] { health->RecordFailure("100002", Now()); });
    monitor.join();
    EXPECT_TRUE(test::WaitUntil([&] { return BrightestName(1) < 130; }));
    EXPECT_TRUE(Accessible(1).endsWith(kUnreachable));

    // The all-stations list and the stations of a type are marked too.
    auto* tree = Child<QTreeWidget>(*form, "RzTreeView1");
    tree->setCurrentItem(tree->topLevelItem(0));
    form->RzTreeView1Click();
    EXPECT_TRUE(Accessible(1).endsWith(kUnreachable));
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));  // 类型分类
    form->RzTreeView1Click();
    auto* types = Child<QTableView>(*form, "DBGridEh2");
    EXPECT_FALSE(
        types->model()->index(0, 0).data(Qt::AccessibleTextRole).toString().endsWith(kUnreachable));
    types->setCurrentIndex(types->model()->index(0, 0));  // 音乐: all four stations
    form->DBGridEh2DblClick();
    auto* drilled = Child<QTableView>(*form, "tempdbgrid");
    ASSERT_EQ(drilled->model()->rowCount(), 4);
    EXPECT_TRUE(drilled->model()->index(1, 0).data(kStationUnreachableRole).toBool());

    // A success for the same station clears the mark in the drilled list too, again only after a
    // wait.
    std::thread later([this] { health->RecordSuccess("100002", "http://127.0.0.1:9/two", Now()); });
    later.join();
    EXPECT_TRUE(test::WaitUntil(
        [&] { return !drilled->model()->index(1, 0).data(kStationUnreachableRole).toBool(); }));
    EXPECT_EQ(drilled->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
              QString::fromUtf8("经济之声"));
}

// 100002 failed just now and 100003 eleven minutes ago, so only 100002 counts as recent. From
// 100001, next skips 100002 and lands on 100003. Previous then goes to 100001, wraps to 100004,
// goes on to 100003, and skips 100002 to reach 100001 again.
TEST_F(StationHealthWindow, PreviousAndNextPassOverRecentFailuresADoubleClickStillPlays) {
    health->RecordFailure("100002", Now());
    health->RecordFailure("100003", Now() - std::chrono::minutes(11));  // long enough ago
    Open();
    DoubleClick(0);  // ring 100001, 100002, 100003, 100004, 100001

    struct Case {
        bool next;
        const char* id;
    };
    const Case steps[] = {{true, "100003"},
                          {false, "100001"},
                          {false, "100004"},
                          {false, "100003"},
                          {false, "100001"}};
    for (const auto& step : steps) {
        Step(step.next);
        EXPECT_EQ(session.CurrentStationId.Get(), step.id);
        EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Play);
    }
    // A double-click on the skipped row still plays it, with its own address and no message.
    DoubleClick(1);
    EXPECT_EQ(session.CurrentStationId.Get(), "100002");
    EXPECT_EQ(session.CurrentUrl.Get(), "http://127.0.0.1:9/two");
    EXPECT_TRUE(messages.empty());
}

// With all three other stations failed just now, next does not stay on 100001 but moves on to the
// following 100002.
TEST_F(StationHealthWindow, WhenEveryOtherStationFailedNextStillMoves) {
    for (const char* id : {"100002", "100003", "100004"})
        health->RecordFailure(id, Now());
    Open();
    DoubleClick(0);
    Step(true);
    EXPECT_EQ(session.CurrentStationId.Get(), "100002");
}

}  // namespace
}  // namespace korvale
