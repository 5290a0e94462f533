// Favourites: adding from the button and the list menu, the duplicate check,
// removing by the menu and the Delete key, and the favourites file.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "captured_log.h"
#include "catalogue_tables.h"
#include "file_messages.h"
#include "list_window_fixture.h"

namespace korvale::test {
namespace {

// Converts a UTF-8 literal so Chinese names compare equal to QStrings.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Builds the expected file text: a header, the placeholder row "0", then each id, all ending in
// CRLF. For example, FavouritesOf({"100001"}) gives "id\r\n0\r\n100001\r\n".
std::string FavouritesOf(const std::vector<std::string>& ids) {
    std::string text = "id\r\n0\r\n";
    for (const auto& id : ids)
        text += id + "\r\n";
    return text;
}

class Favourites : public ListWindowTest {
  protected:
    // Clicks the real button, so the click goes through its signal rather than a direct call to
    // the handler.
    void ClickFavouriteButton() {
        QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton5"), Qt::LeftButton);
    }
    // Right-click on a row opens the list menu there; its item is then chosen.
    void MenuOnRow(QTableView* grid, int row) {
        // Selects the row first, so the menu item acts on it.
        ClickRow(grid, row);
        const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
        // Sends a right-click at the row's centre, with the global position mapped from the
        // viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        // Showing the menu proves the grid offers it there. It is hidden again and N2 is triggered
        // directly, as choosing the item would.
        EXPECT_TRUE(Child<QMenu>(*form, "PopupMenu1")->isVisible());
        Child<QMenu>(*form, "PopupMenu1")->hide();
        Child<QAction>(*form, "N2")->trigger();
    }
};

TEST_F(Favourites, TheButtonAddsTheChosenStationOnceAndTellsOfTheSecondTime) {
    Create();
    // The current station is set directly; the row clicked next is not what gets added.
    session.CurrentStationId = std::string(kHongKongRadio);
    ClickNode("所有电台");
    ClickRow(Child<QTableView>(*form, "DBGridEh1"), 3);  // the row selected plays no part
    ClickFavouriteButton();
    ClickFavouriteButton();
    // The first click adds and reports success; the second finds the id already there and says so.
    EXPECT_EQ(messages, (std::vector<std::string>{"收藏频道添加成功！", "此频道已在收藏列表中"}));
    // Both messages are placed at the same offset from the window.
    EXPECT_EQ(offsets, (std::vector<std::optional<QPoint>>{QPoint(100, 200), QPoint(100, 200)}));
    // The file was written once only, with no duplicate.
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kHongKongRadio}));
    EXPECT_TRUE(form->state().FavouritesChanged);

    // The favourites list reads the file afresh when it is next shown.
    form->state().PlaylistDirty = false;
    // Showing the favourites rereads the file. This clears FavouritesChanged and sets
    // PlaylistDirty again, which was cleared above.
    ClickNode("我的收藏");
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")), QStringList({U("香港电台")}));
    EXPECT_FALSE(form->state().FavouritesChanged);
    EXPECT_TRUE(form->state().PlaylistDirty);
}

TEST_F(Favourites, ThePlaceholderCountsAsAFavourite) {
    Create();
    // "0" is already the placeholder row, so it counts as present and the file stays unchanged.
    session.CurrentStationId = std::string("0");
    ClickFavouriteButton();
    EXPECT_EQ(messages, std::vector<std::string>{"此频道已在收藏列表中"});
    EXPECT_EQ(FavouritesFile(), FavouritesOf({}));
}

TEST_F(Favourites, TheButtonAsksForAStationWhileNoneWasChosen) {
    Create();
    // Precondition: no station has been chosen since Create.
    ASSERT_TRUE(session.CurrentStationId.Empty());
    ClickFavouriteButton();
    EXPECT_EQ(messages, std::vector<std::string>{"请指定要收藏的频道"});
    // This message is placed too, at the same offset.
    EXPECT_EQ(offsets.back(), QPoint(100, 200));
    EXPECT_EQ(FavouritesFile(), FavouritesOf({}));
    EXPECT_FALSE(form->state().FavouritesChanged);
}

TEST_F(Favourites, TheMenuAddsTheSelectedRowOfEachStationList) {
    Create();
    // All stations.
    ClickNode("所有电台");
    MenuOnRow(Child<QTableView>(*form, "DBGridEh1"),
              RowOf(Child<QTableView>(*form, "DBGridEh1"), "北京音乐台"));
    // A drilled list of an area's stations.
    ClickNode("地区分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "国际"));
    DoubleClickRow(Child<QTableView>(*form, "tempdbgrid"),
                   RowOf(Child<QTableView>(*form, "tempdbgrid"), "日本"));
    MenuOnRow(Child<QTableView>(*form, "tempdbgrid"),
              RowOf(Child<QTableView>(*form, "tempdbgrid"), "Joe's Radio"));
    // A drilled list of a type's stations.
    ClickNode("类型分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "体育"));
    MenuOnRow(Child<QTableView>(*form, "tempdbgrid"),
              RowOf(Child<QTableView>(*form, "tempdbgrid"), "体育台13"));
    // A search result.
    Child<QLineEdit>(*form, "Edit1")->setText(U("交通"));
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton6"), Qt::LeftButton);
    MenuOnRow(Child<QTableView>(*form, "DBGridEh1"),
              RowOf(Child<QTableView>(*form, "DBGridEh1"), "交通1005"));
    // The recommended list takes its own row.
    ClickNode("推荐电台");
    MenuOnRow(Child<QTableView>(*form, "DBGridEh1"),
              RowOf(Child<QTableView>(*form, "DBGridEh1"), "中央之声"));

    // Five ids, one from each list, in the order they were added after the placeholder.
    EXPECT_EQ(FavouritesFile(), FavouritesOf({"100004", "100006", "100013", "100010", "100001"}));
    // Every add succeeds, and AddFromPopup is reset after each menu add.
    EXPECT_EQ(messages, std::vector<std::string>(5, "收藏频道添加成功！"));
    EXPECT_FALSE(form->state().AddFromPopup);
}

TEST_F(Favourites, TheListMenuItemActsByItsModeWhateverItsCaptionReads) {
    WriteFavourites({kCentralVoice});
    Create();
    // A menu may decorate the caption with an accelerator before the click.
    struct Case {
        const char* node;
        const char* row;
        const char* caption;
        std::vector<std::string> favourites;
    };
    // On the favourites list, the same item removes the selected row whatever its caption says, so
    // kCentralVoice leaves the file.
    const Case cases[] = {
        {"所有电台", "北京音乐台", "添加收藏(&Z)", {kCentralVoice, "100004"}},
        {"所有电台", "北京交通台", "&添加收藏", {kCentralVoice, "100004", kBeijingTraffic}},
        {"我的收藏", "中央之声", "添加收藏", {"100004", kBeijingTraffic}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ClickNode(c.node);
        ClickRow(Child<QTableView>(*form, "DBGridEh1"),
                 RowOf(Child<QTableView>(*form, "DBGridEh1"), c.row));
        // The caption is overwritten before the trigger, which shows that the action does not read
        // its text.
        Child<QAction>(*form, "N2")->setText(U(c.caption));
        Child<QAction>(*form, "N2")->trigger();
        EXPECT_EQ(FavouritesFile(), FavouritesOf(c.favourites));
    }
}

TEST_F(Favourites, TheMenuAsksForAStationInAreaAndTypeLists) {
    Create();
    // The category grid has no menu.
    ClickNode("类型分类");
    // A right-click on the category grid should not open the list menu.
    const QPoint at = Child<QTableView>(*form, "DBGridEh2")
                          ->visualRect(Child<QTableView>(*form, "DBGridEh2")->model()->index(0, 0))
                          .center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            Child<QTableView>(*form, "DBGridEh2")->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Child<QTableView>(*form, "DBGridEh2")->viewport(), &event);
    EXPECT_FALSE(Child<QMenu>(*form, "PopupMenu1")->isVisible());
    // Triggering N2 while only categories are shown asks for a station; this is the first of the
    // two messages.
    Child<QAction>(*form, "N2")->trigger();
    // A drilled list of sub-areas.
    ClickNode("地区分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "国际"));
    // Row 0 of the sub-area list is an area, not a station, so this gives the second message.
    MenuOnRow(Child<QTableView>(*form, "tempdbgrid"), 0);
    EXPECT_EQ(messages, std::vector<std::string>(2, "请指定要收藏的频道"));
    // An empty search result has no row to add.
    Child<QLineEdit>(*form, "Edit1")->setText(U("没有这个台"));
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton6"), Qt::LeftButton);
    // Cleared so that only the empty-search trigger is counted below.
    messages.clear();
    Child<QAction>(*form, "N2")->trigger();
    EXPECT_EQ(messages, std::vector<std::string>{"请指定要收藏的频道"});
    EXPECT_EQ(FavouritesFile(), FavouritesOf({}));
}

TEST_F(Favourites, WithTheFavouritesShownTheButtonAddsSilentlyAndListsAtOnce) {
    WriteFavourites({kCentralVoice});
    Create();
    ClickNode("我的收藏");
    session.CurrentStationId = std::string(kBeijingTraffic);
    // Reset so the check below shows the list was reloaded.
    form->state().PlaylistDirty = false;
    ClickFavouriteButton();
    // No message while the favourites are shown; the new row appears at once instead.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")),
              QStringList({U("中央之声"), U("北京交通台")}));
    // The list is already current, so nothing is left marked for a later reread.
    EXPECT_FALSE(form->state().FavouritesChanged);
    EXPECT_TRUE(form->state().PlaylistDirty);
    // The item removes here: choosing it never adds.
    EXPECT_EQ(Child<QAction>(*form, "N2")->text(), U("删除收藏"));
}

TEST_F(Favourites, AddingWhileTheStationListDownloadFailedKeepsTheShownList) {
    WriteFavourites({kCentralVoice});
    Create();
    ClickNode("我的收藏");
    // Marks the station list as not ready. The add then reports a server failure and leaves the
    // shown list alone, but it still writes the id to the file.
    session.ChannelListReady = 0;
    session.CurrentStationId = std::string(kBeijingTraffic);
    ClickFavouriteButton();
    EXPECT_EQ(messages, std::vector<std::string>{"连接服务器失败，请重启程序再尝试！"});
    EXPECT_EQ(offsets.back(), QPoint(100, 200));
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")), QStringList({U("中央之声")}));
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kCentralVoice, kBeijingTraffic}));
}

TEST_F(Favourites, RemovingTheTwelfthOfFifteenKeepsTheOthersInOrder) {
    std::vector<std::string> ids;
    // Ids 100001 to 100015, in file order.
    for (int i = 1; i <= 15; ++i)
        ids.push_back(std::to_string(100000 + i));
    WriteFavourites(ids);
    Create();
    ClickNode("我的收藏");
    ASSERT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 15);
    // Row 11 counting from zero is the twelfth favourite, id 100012.
    MenuOnRow(Child<QTableView>(*form, "DBGridEh1"), 11);

    std::vector<std::string> kept = ids;
    kept.erase(kept.begin() + 11);
    EXPECT_EQ(FavouritesFile(), FavouritesOf(kept));
    // The favor_list.bak copy the removal writes does not remain after a successful write.
    EXPECT_FALSE(data.Exists("favor_list.bak"));
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 14);
    EXPECT_FALSE(Names(Child<QTableView>(*form, "DBGridEh1")).contains(U("体育台12")));
    // The favourites stay shown, with the menu item still set to remove.
    EXPECT_TRUE(form->state().FavouritesShown);
    EXPECT_EQ(Child<QAction>(*form, "N2")->text(), U("删除收藏"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Favourites, RemovingTheOnlyOneLeavesTheHeaderAndThePlaceholder) {
    WriteFavourites({kBeijingTraffic});
    Create();
    ClickNode("我的收藏");
    form->state().PlaylistDirty = false;
    MenuOnRow(Child<QTableView>(*form, "DBGridEh1"), 0);
    // Only the header and the placeholder remain.
    EXPECT_EQ(FavouritesFile(), "id\r\n0\r\n");
    // The placeholder is never shown as a row.
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 0);
    EXPECT_TRUE(form->state().PlaylistDirty);
    EXPECT_TRUE(messages.empty());

    // With no rows left, the item reports an empty list, and this message is not placed at an
    // offset.
    Child<QAction>(*form, "N2")->trigger();
    EXPECT_EQ(messages, std::vector<std::string>{"收藏为空！"});
    EXPECT_FALSE(offsets.back().has_value());
    EXPECT_EQ(FavouritesFile(), "id\r\n0\r\n");
}

TEST_F(Favourites, AFavouriteWhoseStationVanishedIsNotShownAndStaysInTheFile) {
    // 199999 names no station, so only two rows show. Removing row 1 removes kBeijingTraffic by
    // its id and leaves 199999 in the file.
    WriteFavourites({kCentralVoice, "199999", kBeijingTraffic});
    Create();
    ClickNode("我的收藏");
    ASSERT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")),
              QStringList({U("中央之声"), U("北京交通台")}));
    MenuOnRow(Child<QTableView>(*form, "DBGridEh1"), 1);
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kCentralVoice, "199999"}));
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")), QStringList({U("中央之声")}));
}

TEST_F(Favourites, TheDeleteKeyRemovesOnlyWhileTheFavouritesAreShown) {
    WriteFavourites({kCentralVoice, kBeijingTraffic, kHongKongRadio});
    Create();
    // Another list: the key does nothing.
    ClickNode("所有电台");
    ClickRow(Child<QTableView>(*form, "DBGridEh1"), 0);
    // On the all-stations and recommended lists, Delete changes nothing.
    PressKey(Child<QTableView>(*form, "DBGridEh1"), Qt::Key_Delete);
    ClickNode("推荐电台");
    ClickRow(Child<QTableView>(*form, "DBGridEh1"), 0);
    PressKey(Child<QTableView>(*form, "DBGridEh1"), Qt::Key_Delete);
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kCentralVoice, kBeijingTraffic, kHongKongRadio}));

    ClickNode("我的收藏");
    // Row 1 is kBeijingTraffic, the middle favourite.
    ClickRow(Child<QTableView>(*form, "DBGridEh1"), 1);
    PressKey(Child<QTableView>(*form, "DBGridEh1"), Qt::Key_Delete);
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kCentralVoice, kHongKongRadio}));
    // With a modifier key too.
    ClickRow(Child<QTableView>(*form, "DBGridEh1"), 1);
    // Shift+Delete removes as plain Delete does.
    PressKey(Child<QTableView>(*form, "DBGridEh1"), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kCentralVoice}));
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")), QStringList({U("中央之声")}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Favourites, ARemovalThatCannotWriteItsCopyLeavesTheFileAsItWas) {
    WriteFavourites({kCentralVoice, kBeijingTraffic});
    Create();
    ClickNode("我的收藏");
    // favor_list.bak cannot be written: a folder holds its name.
    std::filesystem::create_directory(data.Path() / "favor_list.bak");
    data.Write("favor_list.bak/keep", "x");
    // Captures the log from here, so the removal's failure reason can be checked.
    test::CapturedLog log;
    MenuOnRow(Child<QTableView>(*form, "DBGridEh1"), 0);
    // The listener reads a plain message; the file and the reason are in the log.
    ASSERT_EQ(messages,
              std::vector<std::string>{"收藏频道删除失败：" + data.Slashed() + "favor_list.txt"});
    EXPECT_TRUE(log.Contains("favor_list.bak")) << log.Text();
    // The failure message is not placed at an offset.
    EXPECT_FALSE(offsets[0].has_value());
    // The file and the shown list both stay as they were before the failed removal.
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kCentralVoice, kBeijingTraffic}));
    EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")),
              QStringList({U("中央之声"), U("北京交通台")}));
}

}  // namespace
}  // namespace korvale::test

namespace korvale::test {
namespace {

class DamagedFavourites : public Favourites {
  protected:
    // The expected repair message, built from the file's path and the path where the damaged copy
    // is set aside.
    std::string RepairedText() const {
        return FavouritesRepairedText(data.Path() / "favor_list.txt",
                                      data.Path() / "favor_list.damaged");
    }
    // Destroys the window first, so the next Create starts the window afresh. Clears the recorded
    // messages, and deletes the set-aside copy so each case writes its own.
    void StartAgain() {
        form.reset();
        messages.clear();
        offsets.clear();
        std::filesystem::remove_all(data.Path() / "favor_list.damaged");
    }
};

TEST_F(DamagedFavourites, AreSetAsideWithOneMessageAndAddingWorksAtOnce) {
    const std::string cases[] = {
        "",
        "0\r\n100001\r\n",                        // headerless
        std::string("\x81\x00\xff|\r\n\x7f", 7),  // garbage
        "\xff\xfe\r\n0\r\n",                      // invalid GBK header
    };
    // Each case writes its damaged bytes before Create, so the damage is found at start-up.
    for (const auto& damaged : cases) {
        StartAgain();
        data.Write("favor_list.txt", damaged);
        Create();
        // Exactly one message at start-up, with nothing else reported.
        EXPECT_EQ(messages, std::vector<std::string>{RepairedText()});
        // The damaged text is set aside byte for byte.
        EXPECT_EQ(data.Read("favor_list.damaged"), damaged);
        // A fresh file holding only the header and the placeholder replaces the damaged one.
        EXPECT_EQ(FavouritesFile(), FavouritesOf({}));

        session.CurrentStationId = std::string(kHongKongRadio);
        ClickFavouriteButton();
        // Adding works at once, after the one repair message.
        EXPECT_EQ(messages, (std::vector<std::string>{RepairedText(), "收藏频道添加成功！"}));
        EXPECT_EQ(FavouritesFile(), FavouritesOf({kHongKongRadio}));
        ClickNode("我的收藏");
        EXPECT_EQ(Names(Child<QTableView>(*form, "DBGridEh1")), QStringList({U("香港电台")}));
    }
}

TEST_F(DamagedFavourites, DamagedWhileTheWindowIsOpenAreStartedAgainBeforeTheAdd) {
    WriteFavourites({kCentralVoice});
    Create();
    // The damage happens after the window has already read the file.
    data.Write("favor_list.txt", "garbage");
    session.CurrentStationId = std::string(kBeijingTraffic);
    // The add finds the damage, sets the file aside and starts it again, then adds. The favourite
    // written before the damage is not in the new file.
    ClickFavouriteButton();
    EXPECT_EQ(messages, (std::vector<std::string>{RepairedText(), "收藏频道添加成功！"}));
    EXPECT_EQ(data.Read("favor_list.damaged"), "garbage");
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kBeijingTraffic}));
}

TEST_F(DamagedFavourites, ARowWhoseIdIsNoStationIdIsNeverStored) {
    Create();
    // None of these is a numeric station id, so each is refused as if no station were chosen.
    for (const char* id : {"abc", "10000x", "-1"}) {
        messages.clear();
        session.CurrentStationId = std::string(id);
        ClickFavouriteButton();
        EXPECT_EQ(messages, std::vector<std::string>{"请指定要收藏的频道"}) << id;
    }
    EXPECT_EQ(FavouritesFile(), FavouritesOf({}));
}

TEST_F(DamagedFavourites, ARestoreThatCannotBeWrittenKeepsTheCopyAndSaysWhichFile) {
    // Favourites kept across an update, and a folder where the file should be:
    // the restore cannot replace it.
    data.Write("favor_list.old", FavouritesOf({kCentralVoice}));
    std::filesystem::remove(data.Path() / "favor_list.txt");
    // A folder stands where the favourites file should be written.
    std::filesystem::create_directories(data.Path() / "favor_list.txt" / "inside");
    Create();
    // First the restore failure naming the .old path, then the repair message.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "收藏频道恢复失败：" + (data.Path() / "favor_list.old").string());
    EXPECT_EQ(messages[1], RepairedText());
    // The kept copy is left untouched, so a later start can still restore it.
    EXPECT_EQ(data.Read("favor_list.old"), FavouritesOf({kCentralVoice}));
    EXPECT_EQ(FavouritesFile(), FavouritesOf({}));
    // The next start restores it.
    StartAgain();
    // With the folder gone, this start restores from favor_list.old silently and then deletes the
    // copy.
    Create();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(FavouritesFile(), FavouritesOf({kCentralVoice}));
    EXPECT_FALSE(data.Exists("favor_list.old"));
}

}  // namespace
}  // namespace korvale::test
