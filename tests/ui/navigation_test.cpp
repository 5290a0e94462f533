// The category tree, the drill-down lists, the breadcrumb and the back step,
// driven by clicks and double-clicks on the real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "list_window_fixture.h"

namespace korvale::test {
namespace {

// Turns a UTF-8 literal into a QString so expected names compare against the model's text.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

using Navigation = ListWindowTest;

TEST_F(Navigation, EachTreeNodeShowsItsListInItsGrid) {
    // One favourite is written before Create, so 我的收藏 shows a single row.
    WriteFavourites({kBeijingTraffic});
    Create();
    struct Case {
        const char* node;
        const char* grid;
        ListKind level;
        bool favouritesShown;
        const char* item;
        QStringList firstNames;
        int rows;
    };
    // The last case returns to 推荐电台 after 我的收藏, checking that FavouritesShown and the action's
    // text switch back.
    const Case cases[] = {
        {"所有电台",
         "DBGridEh1",
         ListKind::StationList,
         false,
         "添加收藏",
         {U("中央之声"), U("中央经济之声")},
         16},
        {"推荐电台",
         "DBGridEh1",
         ListKind::StationList,
         false,
         "添加收藏",
         {U("北京交通台"), U("中央之声")},
         3},
        {"类型分类", "DBGridEh2", ListKind::TypeList, false, "添加收藏", {U("音乐"), U("交通")}, 7},
        {"地区分类", "DBGridEh2", ListKind::AreaList, false, "添加收藏", {U("中央"), U("北京")}, 3},
        {"我的收藏", "DBGridEh1", ListKind::StationList, true, "删除收藏", {U("北京交通台")}, 1},
        {"推荐电台",
         "DBGridEh1",
         ListKind::StationList,
         false,
         "添加收藏",
         {U("北京交通台"), U("中央之声")},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // Cleared before each click so the check below shows that the click itself marks the play
        // list dirty.
        form->state().PlaylistDirty = false;
        ClickNode(c.node);
        QTableView* front = FrontGrid();
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(front->objectName().toStdString(), c.grid);
        EXPECT_TRUE(front->hasFocus());
        EXPECT_EQ(Level(), c.level);
        EXPECT_EQ(form->state().FavouritesShown, c.favouritesShown);
        EXPECT_TRUE(form->state().PlaylistDirty);
        EXPECT_EQ(Child<QAction>(*form, "N2")->text(), U(c.item));
        EXPECT_EQ(front->model()->rowCount(), c.rows);
        // Only the leading names are compared: mid takes as many as the case lists.
        EXPECT_EQ(Names(front).mid(0, static_cast<int>(c.firstNames.size())), c.firstNames);
        EXPECT_EQ(front->currentIndex().row(), 0);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Navigation, DrillsThroughAreasAndStepsBackWithTheBreadcrumb) {
    Create();
    ClickNode("地区分类");
    EXPECT_EQ(form->state().BreadcrumbPath.Text(), "地区分类");

    // "国际" has sub-areas: they are listed in the drill-down grid.
    form->state().PlaylistDirty = false;
    // 国际 has sub-areas, so the double-click builds tempdbgrid inside Panel2 at (0, 24, 222, 293),
    // gives it the focus, records 2036 as ParentId and appends the name to the breadcrumb that
    // Label5 shows with '-' between the parts.
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "国际"));
    // An assertion rather than an expectation, because the lines after it dereference tempdbgrid.
    ASSERT_NE(FindChild<QTableView>(*form, "tempdbgrid"), nullptr);
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "tempdbgrid"));
    EXPECT_TRUE(Child<QTableView>(*form, "tempdbgrid")->hasFocus());
    EXPECT_EQ(Child<QTableView>(*form, "tempdbgrid")->geometry(), QRect(0, 24, 222, 293));
    EXPECT_EQ(Child<QTableView>(*form, "tempdbgrid")->parentWidget(),
              Child<QWidget>(*form, "Panel2"));
    EXPECT_EQ(Names(Child<QTableView>(*form, "tempdbgrid")),
              QStringList({U("日本"), U("韩国"), U("港-澳")}));
    EXPECT_EQ(Level(), ListKind::AreaList);
    EXPECT_EQ(form->state().ParentId, "2036");
    EXPECT_TRUE(form->state().PlaylistDirty);
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("地区分类-国际"));

    // An area whose name holds "-", with sub-areas of its own.
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "港-澳"));
    EXPECT_EQ(Names(Child<QTableView>(*form, "tempdbgrid")), QStringList({U("香港"), U("澳门")}));
    // Label5 joins the parts with '-', so 港-澳 reads like two parts; ParentId becomes 3000, the id
    // of the area now listed.
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("地区分类-国际-港-澳"));
    EXPECT_EQ(form->state().ParentId, "3000");

    // A leaf: its stations, filtered on the station table.
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "香港"));
    EXPECT_EQ(Names(Child<QTableView>(*form, "tempdbgrid")),
              QStringList({U("香港电台"), U("Hit_FM")}));
    EXPECT_EQ(Level(), ListKind::AreaStations);
    EXPECT_EQ(form->state().ParentId, "3001");
    // A leaf lists its stations through a filter on its id, dyn_area='3001', and the level becomes
    // AreaStations.
    EXPECT_EQ(form->state().ListFilter, "dyn_area='3001'");
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("地区分类-国际-港-澳-香港"));
    EXPECT_EQ(Child<QAction>(*form, "N2")->text(), U("添加收藏"));

    // Back: the siblings of the area left, one step off the breadcrumb each time.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton8"), Qt::LeftButton);
    EXPECT_EQ(Names(Child<QTableView>(*form, "tempdbgrid")), QStringList({U("香港"), U("澳门")}));
    EXPECT_EQ(Level(), ListKind::AreaList);
    // ParentId goes back to 3000, the id of the area whose list is shown again.
    EXPECT_EQ(form->state().ParentId, "3000");
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("地区分类-国际-港-澳"));

    // The step back over the name holding "-" removes that whole name.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton8"), Qt::LeftButton);
    EXPECT_EQ(Names(Child<QTableView>(*form, "tempdbgrid")),
              QStringList({U("日本"), U("韩国"), U("港-澳")}));
    EXPECT_EQ(form->state().BreadcrumbPath.Text(), "地区分类-国际");
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("地区分类-国际"));
    EXPECT_EQ(form->state().ParentId, "2036");

    // From a top-level area's list back to the top-level areas.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton8"), Qt::LeftButton);
    // The last back step puts DBGridEh2 in front again with the three top-level areas, and the
    // breadcrumb holds just the node name.
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "DBGridEh2"));
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh2")),
              QStringList({U("中央"), U("北京"), U("国际")}));
    EXPECT_EQ(Level(), ListKind::AreaList);
    EXPECT_EQ(form->state().BreadcrumbPath.Text(), "地区分类");
    EXPECT_TRUE(messages.empty());
}

TEST_F(Navigation, AnAreaWithoutSubAreasShowsItsStationsAndBackReturnsToTheTop) {
    Create();
    ClickNode("地区分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "北京"));
    // 北京 has no sub-areas, so one double-click goes straight to AreaStations; back from there
    // returns to the top-level list of three.
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "tempdbgrid"));
    EXPECT_EQ(Level(), ListKind::AreaStations);
    EXPECT_EQ(Names(Child<QTableView>(*form, "tempdbgrid")).mid(0, 4),
              QStringList({U("北京交通台"), U("北京音乐台"), U("交通100%音乐"), U("交通1005")}));
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("地区分类-北京"));
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton8"), Qt::LeftButton);
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "DBGridEh2"));
    EXPECT_EQ(Level(), ListKind::AreaList);
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh2")->model()->rowCount(), 3);
}

TEST_F(Navigation, DrillsIntoATypeAndBackToTheTypes) {
    Create();
    ClickNode("类型分类");
    form->state().PlaylistDirty = false;
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "交通"));
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "tempdbgrid"));
    EXPECT_EQ(Level(), ListKind::TypeStations);
    // The type's stations come through the filter type='2' on the station table; after back the
    // type list still has its 7 rows.
    EXPECT_EQ(form->state().ListFilter, "type='2'");
    EXPECT_TRUE(form->state().PlaylistDirty);
    EXPECT_EQ(Names(Child<QTableView>(*form, "tempdbgrid")),
              QStringList({U("北京交通台"), U("交通100%音乐"), U("交通1005")}));
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("类型分类-交通"));

    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton8"), Qt::LeftButton);
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "DBGridEh2"));
    EXPECT_EQ(Level(), ListKind::TypeList);
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh2")->model()->rowCount(), 7);

    // A type without stations is an empty list, without a message.
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "曲艺"));
    // Level and breadcrumb still move to the type though the grid is empty.
    EXPECT_EQ(Level(), ListKind::TypeStations);
    EXPECT_EQ(Child<QTableView>(*form, "tempdbgrid")->model()->rowCount(), 0);
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("类型分类-曲艺"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Navigation, AnEmptyDrilledListIgnoresDoubleClicks) {
    Create();
    ClickNode("地区分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "国际"));
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "韩国"));
    // 韩国 has neither sub-areas nor stations, so the drilled grid is empty at AreaStations.
    EXPECT_EQ(Level(), ListKind::AreaStations);
    // Zero rows is asserted first, so the double-click below lands on empty grid space and not on
    // a row.
    ASSERT_EQ(Child<QTableView>(*form, "tempdbgrid")->model()->rowCount(), 0);
    // A double-click that asked for a start would set PlayMode to ShownRow, which a refused start
    // keeps; Resume surviving shows the click on the empty grid was dropped.
    form->state().PlayMode = StartPick::Resume;
    DoubleClickAt(Child<QTableView>(*form, "tempdbgrid")->viewport(), QPoint(60, 15));
    EXPECT_EQ(Level(), ListKind::AreaStations);
    EXPECT_EQ(form->state().PlayMode, StartPick::Resume);
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("地区分类-国际-韩国"));
}

TEST_F(Navigation, ADoubleClickOnADrilledStationStartsItAndKeepsTheList) {
    Create();
    ClickNode("类型分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "交通"));
    // Next is set first so the assertion below can tell that the click asked for a ShownRow start;
    // the disjunction also accepts a start that went through, which leaves Resume with 100010
    // current.
    form->state().IsPlaying = true;
    form->state().PlayMode = StartPick::Next;
    const int row = RowOf(Child<QTableView>(*form, "tempdbgrid"), "交通1005");
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"), row);
    // The start is asked with `PlayMode` ShownRow of the row chosen; a start that
    // went through leaves the station chosen.
    EXPECT_TRUE(form->state().PlayMode == StartPick::ShownRow ||
                session.CurrentStationId.Get() == "100010");
    // Either way the station table's current row is the one clicked, 100010, and the drilled list
    // stays in front with that row selected.
    EXPECT_EQ(form->tables().ADOTable3.FieldByPos(0).value_or(""), "100010");
    EXPECT_EQ(Level(), ListKind::TypeStations);
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "tempdbgrid"));
    EXPECT_EQ(Child<QTableView>(*form, "tempdbgrid")->currentIndex().row(), row);
}

TEST_F(Navigation, BackWithoutADrilledListSaysUnexpectedAndChangesNothing) {
    Create();
    struct Case {
        const char* node;  // nullptr: the start state
        ListKind level;
    };
    for (const Case& c : {Case{nullptr, ListKind::AtStart}, Case{"类型分类", ListKind::TypeList},
                          Case{"所有电台", ListKind::StationList}}) {
        SCOPED_TRACE(c.node ? c.node : "start");
        if (c.node)
            ClickNode(c.node);
        QTableView* front = FrontGrid();
        // Cleared per case so the comparison holds just this press's message.
        messages.clear();
        form->RzShapeButton8Click();
        // The refusal shows "预期之外！" with no offset, and the level and the front grid stay as they
        // were before the press.
        ASSERT_EQ(messages, std::vector<std::string>{"预期之外！"});
        EXPECT_FALSE(offsets.back().has_value());
        EXPECT_EQ(Level(), c.level);
        EXPECT_EQ(FrontGrid(), front);
    }
}

TEST_F(Navigation, ClickingTheSelectedNodeAgainDropsTheDrilledPath) {
    Create();
    ClickNode("地区分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "国际"));
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "日本"));
    // Clicking the already selected node drops tempdbgrid and the whole drilled breadcrumb, back
    // to the three top-level areas.
    ClickNode("地区分类");
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "DBGridEh2"));
    EXPECT_EQ(Level(), ListKind::AreaList);
    EXPECT_EQ(form->state().BreadcrumbPath.Text(), "地区分类");
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh2")),
              QStringList({U("中央"), U("北京"), U("国际")}));

    // "所有电台" again switches a drilled filter off.
    ClickNode("类型分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "体育"));
    ClickNode("所有电台");
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 16);
    EXPECT_EQ(form->state().ListFilter, "");
    // A filter set straight on ADOTable3, with ListFilter left empty, is still removed by a click
    // on 所有电台: the grid shows all 16 rows again.
    ASSERT_TRUE(form->tables().ADOTable3.SetFilter("type='3'").ok());
    ClickNode("所有电台");
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 16);
}

TEST_F(Navigation, GoingBackAndDrillingIntoASiblingMarksThePlayListDirtyAgain) {
    Create();
    ClickNode("地区分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "国际"));
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "日本"));
    form->state().PlaylistDirty = false;  // as a start from this list leaves it
    // After back, drilling into a sibling branch, 港-澳 and then 香港, has to mark the play list dirty
    // again, and the filter follows the new leaf.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton8"), Qt::LeftButton);
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "港-澳"));
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "香港"));
    EXPECT_TRUE(form->state().PlaylistDirty);
    EXPECT_EQ(form->state().ListFilter, "dyn_area='3001'");
}

TEST_F(Navigation, KeyboardMovesInTheTreeShowTheListAndKeepTheFocus) {
    Create();
    Child<QTreeWidget>(*form, "RzTreeView1")->setFocus();
    // Arrow keys change the current node and show its list while the focus stays on the tree; two
    // more Down presses from 类型分类 pass 地区分类 and land on 我的收藏.
    PressKey(Child<QTreeWidget>(*form, "RzTreeView1"), Qt::Key_Down);
    EXPECT_EQ(Child<QTreeWidget>(*form, "RzTreeView1")->currentItem()->text(0), U("类型分类"));
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "DBGridEh2"));
    EXPECT_EQ(Level(), ListKind::TypeList);
    EXPECT_TRUE(Child<QTreeWidget>(*form, "RzTreeView1")->hasFocus());

    PressKey(Child<QTreeWidget>(*form, "RzTreeView1"), Qt::Key_Down);
    PressKey(Child<QTreeWidget>(*form, "RzTreeView1"), Qt::Key_Down);
    EXPECT_TRUE(form->state().FavouritesShown);
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "DBGridEh1"));

    // Enter acts as a click: the list takes the focus.
    PressKey(Child<QTreeWidget>(*form, "RzTreeView1"), Qt::Key_Return);
    EXPECT_TRUE(Child<QTableView>(*form, "DBGridEh1")->hasFocus());
}

}  // namespace
}  // namespace korvale::test
