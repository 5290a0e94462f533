// Lists rewritten by the start-up synchronisation come into use while the
// window runs: the list shown, its filter, the breadcrumb and the selected row
// stay, and the play control plays the addresses as they are now.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "catalogue_tables.h"
#include "gbk_text.h"
#include "list_window_fixture.h"

namespace korvale::test {
namespace {

constexpr int kPatienceMs = 20000;

constexpr const char* kStationHeader =
    "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n";

std::string Row(const char* id, const char* name, const char* type, const std::string& url) {
    return std::string(id) + "|" + name + "|en|" + type + "|1|" + url + "|0|100|0|0|2002\n";
}

QString U(const char* text) {
    return QString::fromUtf8(text);
}

class RefreshedLists : public ListWindowTest {
  protected:
    // Rewrites the station list as the synchronisation would and tells the
    // window, then waits until the window has taken it.
    void Refresh(const std::string& stationRows) {
        data.Write("channel_list.txt", Utf8ToGbk(std::string(kStationHeader) + stationRows));
        TakeRefresh();
    }
    void TakeRefresh() {
        session.ListsRefreshed = 1;
        QTRY_VERIFY_WITH_TIMEOUT(session.ListsRefreshed.load() == 0, kPatienceMs);
    }
    std::string CurrentId(const CatalogueTable& table) const {
        auto id = table.FieldByPos(0);
        return id.ok() ? *id : std::string();
    }
};

TEST_F(RefreshedLists, ReopenKeepingTheListItsFilterTheBreadcrumbAndTheSelectedRow) {
    Create();
    ClickNode("类型分类");
    DoubleClickRow(FrontGrid(), RowOf(FrontGrid(), "交通"));
    ASSERT_EQ(Level(), ListKind::TypeStations);
    QTableView* grid = FrontGrid();
    ASSERT_EQ(Names(grid), (QStringList{U("北京交通台"), U("交通100%音乐"), U("交通1005")}));
    ClickRow(grid, 1);

    // 100009 moved to another host and got a new name; a traffic station came.
    Refresh(Row("100001", "中央之声", "7", "http://127.0.0.1:9/100001") +
            Row("100003", "北京交通台", "2", "http://127.0.0.1:9/100003") +
            Row("100009", "交通音乐", "2", "http://127.0.0.1:9/moved") +
            Row("100010", "交通1005", "2", "http://127.0.0.1:9/100010") +
            Row("100017", "新交通台", "2", "http://127.0.0.1:9/100017"));

    EXPECT_EQ(FrontGrid(), grid);
    EXPECT_EQ(Level(), ListKind::TypeStations);
    EXPECT_EQ(form->state().ListFilter, "type='2'");
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("类型分类-交通"));
    EXPECT_EQ(Names(grid),
              (QStringList{U("北京交通台"), U("交通音乐"), U("交通1005"), U("新交通台")}));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(CurrentId(form->tables().ADOTable3), "100009");
    EXPECT_TRUE(form->state().PlaylistDirty);

    DoubleClickRow(grid, 1);
    EXPECT_EQ(session.CurrentStationId.Get(), "100009");
    EXPECT_EQ(session.CurrentUrl.Get(), "http://127.0.0.1:9/moved");
    EXPECT_TRUE(messages.empty());
}

TEST_F(RefreshedLists, ASelectedRowThatIsGoneLeavesTheFirstRowAndTheOtherListsFollow) {
    Create();
    ClickNode("所有电台");
    QTableView* grid = FrontGrid();
    ClickRow(grid, RowOf(grid, "体育台12"));
    ASSERT_EQ(CurrentId(form->tables().ADOTable3), "100012");

    Refresh(Row("100003", "北京交通台", "2", "http://127.0.0.1:9/100003") +
            Row("100004", "北京音乐台", "1", "http://127.0.0.1:9/100004"));

    EXPECT_EQ(Names(grid), (QStringList{U("北京交通台"), U("北京音乐台")}));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(form->state().ListFilter, "");
    DoubleClickRow(grid, 1);
    EXPECT_EQ(session.CurrentUrl.Get(), "http://127.0.0.1:9/100004");
    EXPECT_TRUE(messages.empty());
}

TEST_F(RefreshedLists, WaitForAListHandlerWhoseMessageBoxRunsTheEventLoop) {
    // The message box of a handler runs the event loop, as a real one does,
    // until the update timer has ticked inside it.
    MainWindowParts parts = Parts();
    AddLoopingWorkers(parts);
    int ticksInside = 0;
    std::uint8_t refreshSeenInside = 0;
    parts.showMessage = [&](QWidget* owner, std::optional<QPoint>, const QString&) {
        session.ListsRefreshed = 1;
        QEventLoop inside;
        QObject::connect(owner->findChild<QTimer*>("Timer2"), &QTimer::timeout, &inside, [&] {
            ++ticksInside;
            inside.quit();
        });
        QTimer::singleShot(kPatienceMs, &inside, &QEventLoop::quit);
        inside.exec();
        refreshSeenInside = session.ListsRefreshed.load();
    };
    form = Show(std::move(parts));
    ClickNode("所有电台");

    form->RzShapeButton8Click();  // "预期之外！" at a level without a drilled list
    EXPECT_EQ(ticksInside, 1);
    EXPECT_EQ(refreshSeenInside, 1);  // not taken while the handler was under way
    QTRY_VERIFY_WITH_TIMEOUT(session.ListsRefreshed.load() == 0, kPatienceMs);
}

TEST_F(RefreshedLists, WithoutTheStationListTheTablesStayAsTheyWereAndNothingIsShown) {
    Create();
    ClickNode("所有电台");
    session.ChannelListReady = 0;
    Refresh(Row("100003", "北京交通台", "2", "http://127.0.0.1:9/100003"));
    EXPECT_EQ(FrontGrid()->model()->rowCount(), 16);
    EXPECT_TRUE(messages.empty());
}

TEST_F(RefreshedLists, AlternativeAddressesAreReadAtStartAndAgainAfterARefresh) {
    data.Write("channel_alt.txt", "id|url\r\n100003|http://alt.example/a\n");
    Create();
    const std::string own = "http://127.0.0.1:9/100003";
    EXPECT_EQ(form->StationAddresses("100003", own),
              (std::vector<std::string>{own, "http://alt.example/a"}));
    EXPECT_EQ(form->StationAddresses("100004", "http://127.0.0.1:9/100004"),
              (std::vector<std::string>{"http://127.0.0.1:9/100004"}));

    data.Write("channel_alt.txt",
               "id|url\r\n100003|mms://alt.example/b\n100003|http://alt.example/a\n"
               "100004|http://alt.example/c\n");
    TakeRefresh();
    EXPECT_EQ(form->StationAddresses("100003", own),
              (std::vector<std::string>{own, "mms://alt.example/b", "http://alt.example/a"}));
    EXPECT_EQ(form->StationAddresses("100004", "http://127.0.0.1:9/100004"),
              (std::vector<std::string>{"http://127.0.0.1:9/100004", "http://alt.example/c"}));

    // A damaged list leaves every station its own address, without a message.
    data.Write("channel_alt.txt", "<html>gone</html>");
    TakeRefresh();
    EXPECT_EQ(form->StationAddresses("100003", own), (std::vector<std::string>{own}));
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace korvale::test
