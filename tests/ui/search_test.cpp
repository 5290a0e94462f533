// The station search: keywords, the placeholder, the messages and the result
// shown as the list of all stations.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "list_window_fixture.h"

namespace korvale::test {
namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

class Search : public ListWindowTest {
  protected:
    void SearchFor(const char* keyword) {
        Child<QLineEdit>(*form, "Edit1")->setText(U(keyword));
        QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton6"), Qt::LeftButton);
    }
};

TEST_F(Search, FindsNamesHoldingTheKeywordWithPercentAsWildcardAndUnderscoreLiteral) {
    Create();
    struct Case {
        const char* keyword;
        QStringList names;
        const char* filter;
    };
    const Case cases[] = {
        {"交通", {U("北京交通台"), U("交通100%音乐"), U("交通1005")}, "name like '%交通%'"},
        // A quote is doubled inside the pattern and found as typed.
        {"Joe's", {U("Joe's Radio")}, "name like '%Joe''s%'"},
        // Latin letters match whatever their case.
        {"nhk", {U("NHK World")}, "name like '%nhk%'"},
        // "%" stands for any run of characters, here also for itself.
        {"中央%声", {U("中央之声"), U("中央经济之声")}, "name like '%中央%声%'"},
        {"100%", {U("交通100%音乐"), U("交通1005")}, "name like '%100%%'"},
        // "_" is an ordinary character.
        {"_", {U("Hit_FM")}, "name like '%_%'"},
        // Blanks only are a keyword, searched as typed.
        {" ", {U("NHK World"), U("Joe's Radio")}, "name like '% %'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        form->state().PlaylistDirty = false;
        SearchFor(c.keyword);
        EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")), c.names);
        EXPECT_EQ(form->state().ListFilter, c.filter);
        EXPECT_TRUE(form->state().PlaylistDirty);
        EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->currentIndex().row(), 0);
        EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "DBGridEh1"));
        EXPECT_EQ(Child<QTreeWidget>(*form, "RzTreeView1")->currentItem()->text(0), U("所有电台"));
        EXPECT_EQ(Level(), ListKind::StationList);
        EXPECT_EQ(Child<QLineEdit>(*form, "Edit1")->text(), U(c.keyword));
    }
    // Every keyword makes a valid filter: no message at all.
    EXPECT_TRUE(messages.empty());
}

TEST_F(Search, NoMatchSaysSoAndShowsTheEmptyResult) {
    Create();
    SearchFor("没有这个台");
    ASSERT_EQ(messages, std::vector<std::string>{"没有搜索到指定频道"});
    EXPECT_EQ(offsets.back(), QPoint(150, 250));
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 0);
    EXPECT_EQ(form->state().ListFilter, "name like '%没有这个台%'");
    EXPECT_TRUE(form->tables().ADOTable3.Eof());
}

TEST_F(Search, ThePlaceholderIsNoKeyword) {
    Create();
    // Never clicked: the placeholder is emptied and the search refused.
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton6"), Qt::LeftButton);
    ASSERT_EQ(messages, std::vector<std::string>{"搜索关键字不能为空"});
    EXPECT_EQ(offsets.back(), QPoint(150, 250));
    EXPECT_EQ(Child<QLineEdit>(*form, "Edit1")->text(), QString());
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 16);
    EXPECT_EQ(form->state().ListFilter, "");
    EXPECT_EQ(Level(), ListKind::StationList);

    // A press in the box removes the placeholder and nothing else.
    Child<QLineEdit>(*form, "Edit1")->setText(U("搜电台"));
    QTest::mouseClick(Child<QLineEdit>(*form, "Edit1"), Qt::RightButton);
    EXPECT_EQ(Child<QLineEdit>(*form, "Edit1")->text(), QString());
    Child<QLineEdit>(*form, "Edit1")->setText(U("交通"));
    QTest::mouseClick(Child<QLineEdit>(*form, "Edit1"), Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(*form, "Edit1")->text(), U("交通"));
}

TEST_F(Search, EnterInTheBoxSearchesAsTheButtonDoes) {
    Create();
    auto* box = Child<QLineEdit>(*form, "Edit1");
    auto* grid = Child<QTableView>(*form, "DBGridEh1");
    // Found by the button first, for the result Enter must give.
    box->setText(U("交通"));
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton6"), Qt::LeftButton);
    const int found = grid->model()->rowCount();
    const std::string filter = form->state().ListFilter;
    ASSERT_GT(found, 0);
    ASSERT_LT(found, 16);

    // Back to all the stations, then Enter in the box.
    ClickNode("所有电台");
    ASSERT_NE(grid->model()->rowCount(), found);
    box->setText(U("交通"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Level(), ListKind::StationList);
    EXPECT_EQ(form->state().ListFilter, filter);
    EXPECT_EQ(grid->model()->rowCount(), found);
    EXPECT_TRUE(messages.empty());

    // Enter with nothing in the box is refused as the button refuses it.
    box->clear();
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(messages, std::vector<std::string>{"搜索关键字不能为空"});
}

TEST_F(Search, ASearchFromADrilledListShowsTheResultInTheStationGrid) {
    Create();
    ClickNode("地区分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "国际"));
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "日本"));
    ASSERT_EQ(FrontGrid(), Child<QTableView>(*form, "tempdbgrid"));

    SearchFor("北京");
    EXPECT_EQ(FrontGrid(), Child<QTableView>(*form, "DBGridEh1"));
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")),
              QStringList({U("北京交通台"), U("北京音乐台")}));
    EXPECT_EQ(Level(), ListKind::StationList);
    EXPECT_EQ(form->state().ListFilter, "name like '%北京%'");

    // A click on "所有电台" brings the whole list back and drops the filter.
    ClickNode("所有电台");
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 16);
    EXPECT_EQ(form->state().ListFilter, "");
    EXPECT_EQ(Child<QLineEdit>(*form, "Edit1")->text(), U("北京"));
}

}  // namespace
}  // namespace korvale::test
