// The recent stations in the category tree and the titles heard in the title
// menu: what is listed, what starts and is added from there, and what is
// found again after a new start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "list_window_fixture.h"
#include "session.h"
#include "table_model.h"
#include "title_history.h"

namespace korvale::test {
namespace {

// Converts a UTF-8 literal to a QString, so that the expected Chinese names compare correctly with
// the text the models return.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Each test builds on two fixture steps: Play starts a station from a tree node, and Restart
// begins a new window.
class RecentStations : public ListWindowTest {
  protected:
    // The one grid that every tree node fills, the recent list among them.
    QTableView* Grid() const { return Child<QTableView>(*form, "DBGridEh1"); }
    // Selects the node, finds the row by its visible name and double-clicks it. A failed ASSERT
    // returns only from this helper, and the `<< name` shows which station was missing or did not
    // start.
    void Play(const char* node, const char* name) {
        ClickNode(node);
        const int row = RowOf(Grid(), name);
        ASSERT_GE(row, 0) << name;
        DoubleClickRow(Grid(), row);
        ASSERT_TRUE(form->state().IsPlaying) << name;
    }
    // Destroys the window before creating a new one. After this, anything the recent list shows
    // can only come from what the first window wrote to the data directory.
    void Restart() {
        form->close();
        form.reset();
        Create();
    }
};

TEST_F(RecentStations, ListsTheStationsPlayedNewestFirstWithTheirTimeAndAfterARestart) {
    Create();
    ClickNode("最近收听");
    EXPECT_EQ(Names(Grid()), QStringList());
    Play("所有电台", "香港电台");
    Play("推荐电台", "中央之声");
    Play("所有电台", "香港电台");
    ClickNode("最近收听");
    // Three plays give two names. The second play of 香港电台 moves its row to the top and adds no
    // second row.
    EXPECT_EQ(Names(Grid()), (QStringList{U("香港电台"), U("中央之声")}));
    // The time of play is kept under its own role, kPlayedRole, separate from the displayed name.
    const QString played = Grid()->model()->index(0, 0).data(kPlayedRole).toString();
    EXPECT_EQ(played.size(), 11) << played.toStdString();  // "MM-DD hh:mm"
    // The accessible text ends with that same time, so a screen reader hears it after the station.
    EXPECT_TRUE(
        Grid()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString().endsWith(played));

    // The same order after a new window shows that the history was stored and read back.
    Restart();
    ClickNode("最近收听");
    EXPECT_EQ(Names(Grid()), (QStringList{U("香港电台"), U("中央之声")}));
    // The 18 characters are "id|played\r\n" (11) plus "100007|" (7). The header comes first, then
    // the newest station's id; 100007 is the id that Ctrl+D writes for 香港电台 in keyboard_test.
    EXPECT_EQ(data.Read("history.txt").substr(0, 18), "id|played\r\n100007|");
}

TEST_F(RecentStations, AStationStartsFromTheListAndMovesToItsTop) {
    Create();
    Play("所有电台", "中央之声");
    Play("所有电台", "北京交通台");
    ClickNode("最近收听");
    ASSERT_EQ(Names(Grid()), (QStringList{U("北京交通台"), U("中央之声")}));
    // Row 1 is the older entry. Starting it both plays it and moves it back to row 0.
    DoubleClickRow(Grid(), 1);
    EXPECT_EQ(session.CurrentStationId.Get(), kCentralVoice);
    EXPECT_EQ(Names(Grid()), (QStringList{U("中央之声"), U("北京交通台")}));
}

TEST_F(RecentStations, TheListMenuAddsAStationToTheFavourites) {
    Create();
    Play("所有电台", "北京交通台");
    ClickNode("最近收听");
    ClickRow(Grid(), 0);
    // Sends a context menu event at the centre of row 0 to the viewport, because the viewport is
    // the widget that takes the view's mouse events.
    const QPoint at = Grid()->visualRect(Grid()->model()->index(0, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Grid()->viewport(), &event);
    auto* menu = Child<QMenu>(*form, "PopupMenu1");
    ASSERT_TRUE(menu->isVisible());
    // The menu only has to appear. Its item is then triggered directly, which does not depend on
    // clicking at a screen position.
    menu->hide();
    auto* item = Child<QAction>(*form, "N2");
    EXPECT_EQ(item->text(), U("添加收藏"));
    item->trigger();
    EXPECT_EQ(messages, std::vector<std::string>{"收藏频道添加成功！"});
    // The favourites file is an "id" header, a "0" line, then the id of the added station, each
    // line ending in CRLF.
    EXPECT_EQ(FavouritesFile(), std::string("id\r\n0\r\n") + kBeijingTraffic + "\r\n");
}

TEST_F(RecentStations, AStationGoneFromTheCatalogueIsLeftOut) {
    // The first id has no station in the catalogue. Only the known one, 100003, appears in the
    // list, and nothing else is checked about the unknown id.
    data.Write("history.txt", "id|played\r\n999999|1700000000\r\n100003|1700000000\r\n");
    Create();
    ClickNode("最近收听");
    EXPECT_EQ(Names(Grid()), QStringList{U("北京交通台")});
}

using TitlesHeard = ListWindowTest;

TEST_F(TitlesHeard, TheMenuItemShowsTheTitlesToCopyAlsoAfterARestart) {
    Create();
    auto* item = Child<QAction>(*form, "TitlesItem");
    EXPECT_EQ(item->text(), U("歌曲记录"));
    item->trigger();
    auto* text = Child<QPlainTextEdit>(*form, "TitleHistoryText");
    // Before any title is heard, the box shows this placeholder text.
    EXPECT_EQ(text->toPlainText(), U("还没有收听到歌曲"));
    EXPECT_TRUE(text->isReadOnly());

    // Add takes the title first and the station second. It returns true when the entry was stored.
    ASSERT_TRUE(form->Titles().Add("周杰伦 - 稻香", "音乐之声"));
    ASSERT_TRUE(form->Titles().Add("Don't Stop", "Hit_FM"));
    form->close();
    form.reset();
    Create();
    Child<QAction>(*form, "TitlesItem")->trigger();
    text = Child<QPlainTextEdit>(*form, "TitleHistoryText");
    // SkipEmptyParts drops a trailing empty line, so the count is the number of titles.
    const QStringList lines = text->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The newest title comes first. Each line ends with two spaces, the station, two spaces, then
    // the title; what comes before them is not checked.
    EXPECT_TRUE(lines[0].endsWith(U("  Hit_FM  Don't Stop")));
    EXPECT_TRUE(lines[1].endsWith(U("  音乐之声  周杰伦 - 稻香")));
    // The copy button puts exactly the box's whole text on the clipboard.
    QTest::mouseClick(Child<QPushButton>(*form, "TitleHistoryCopy"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), text->toPlainText());
}

}  // namespace
}  // namespace korvale::test
