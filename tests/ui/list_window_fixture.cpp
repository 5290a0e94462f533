/*
 * Writes a small station catalogue into the data folder and drives a real main window through
 * mouse and key events. SetUp writes the station, recommended, area and type lists as GBK, plus a
 * favourites list with no ids, before any window exists, so Create must follow SetUp. Create
 * passes the fixture's player and sleep clock into the window parts, shows the window and waits
 * until it is active. Each input helper finds a tree item or a row, scrolls it into view and
 * clicks the centre of its visible rectangle. FrontGrid works out which grid a click over the list
 * area would reach.
 */
#include "list_window_fixture.h"

#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "gbk_text.h"

namespace korvale::test {
namespace {

// The area tree: provinces without sub-areas, "国际" with countries, and under
// it an area whose name holds "-" with sub-areas of its own.
constexpr const char* kAreas =
    "id|name|name_en|parent\r\n"
    "2001|中央|State|0\n"
    "2002|北京|Beijing|0\n"
    "2036|国际|International|0\n"
    "1013|日本|Japan|2036\n"
    "1014|韩国|Korea|2036\n"
    "3000|港-澳|HK-Macao|2036\n"
    "3001|香港|Hongkong|3000\n"
    "3002|澳门|Macao|3000\n";

constexpr const char* kTypes =
    "id|name|name_en\r\n"
    "1|音乐|Music\r\n"
    "2|交通|Traffic\r\n"
    "3|体育|Sports\r\n"
    "4|综合|Multiple\r\n"
    "5|经济|Economy\r\n"
    "6|曲艺|quyi\r\n"
    "7|新闻|News\r\n";

// Only id, name, type and area vary per station; StationLine fills every other column.
struct Station {
    const char* id;
    const char* name;
    const char* type;
    const char* area;
};
// Three stations of type 2 come in list order 100003, 100009, 100010, and six sports stations
// share area 2002. Names hold "%", "'", "_" and spaces, characters that a filter or search could
// treat specially.
constexpr Station kStations[] = {
    {"100001", "中央之声", "7", "2001"},     {"100002", "中央经济之声", "5", "2001"},
    {"100003", "北京交通台", "2", "2002"},   {"100004", "北京音乐台", "1", "2002"},
    {"100005", "NHK World", "7", "1013"},    {"100006", "Joe's Radio", "1", "1013"},
    {"100007", "香港电台", "4", "3001"},     {"100008", "Hit_FM", "1", "3001"},
    {"100009", "交通100%音乐", "2", "2002"}, {"100010", "交通1005", "2", "2002"},
    {"100011", "体育台11", "3", "2002"},     {"100012", "体育台12", "3", "2002"},
    {"100013", "体育台13", "3", "2002"},     {"100014", "体育台14", "3", "2002"},
    {"100015", "体育台15", "3", "2002"},     {"100016", "体育台16", "3", "2002"},
};

std::string StationLine(const Station& s) {
    return std::string(s.id) + "|" + s.name + "|en|" + s.type + "|1|http://127.0.0.1:9/" + s.id +
           "|0|100|0|0|" + s.area + "\n";
}

constexpr const char* kStationHeader =
    "id|name|name_en|type|area|url|type_d|user_num|coderate|samprate|dyn_area\r\n";

}  // namespace

void ListWindowTest::SetUp() {
    WindowTest::SetUp();
    WriteCatalogue();
    WriteFavourites({});
}

// The window is destroyed before the base fixture tears down.
void ListWindowTest::TearDown() {
    form.reset();
    WindowTest::TearDown();
}

void ListWindowTest::WriteCatalogue() {
    std::string stations = kStationHeader;
    for (const Station& s : kStations)
        stations += StationLine(s);
    data.Write("channel_list.txt", Utf8ToGbk(stations));
    // Recommended: three stations, not in list order.
    std::string recommended = kStationHeader;
    recommended += StationLine(kStations[2]);
    recommended += StationLine(kStations[0]);
    recommended += StationLine(kStations[6]);
    data.Write("recommend_list.txt", Utf8ToGbk(recommended));
    data.Write("area_list.txt", Utf8ToGbk(kAreas));
    data.Write("type_list.txt", Utf8ToGbk(kTypes));
}

void ListWindowTest::WriteFavourites(const std::vector<std::string>& ids) {
    // The file is ASCII only, so it is written without the GBK conversion. With no ids it holds
    // just the header and the "0" line.
    std::string text = "id\r\n0\r\n";
    for (const auto& id : ids)
        text += id + "\r\n";
    data.Write("favor_list.txt", text);
}

std::string ListWindowTest::FavouritesFile() const {
    return data.Read("favor_list.txt");
}

// A null player and an empty sleepClock are passed on as they are, unless a derived fixture set
// them first.
TForm1& ListWindowTest::Create() {
    MainWindowParts parts = Parts();
    parts.player = player;
    parts.sleepClock = sleepClock;
    AddLoopingWorkers(parts);
    form = Show(std::move(parts));
    form->activateWindow();
    // A failed activation is recorded, but the form is still returned.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return *form;
}

// The search is exact and recursive, so captions of nested nodes are found too. If the match count
// is not one, the ASSERT ends only this helper; the calling test goes on.
void ListWindowTest::ClickNode(const char* caption) {
    QTreeWidget* tree = Child<QTreeWidget>(*form, "RzTreeView1");
    const auto found =
        tree->findItems(QString::fromUtf8(caption), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << caption;
    // Scrolling first puts the centre of the item's rectangle inside the viewport, so the click
    // lands on the item.
    tree->scrollToItem(found.front());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found.front()).center());
}

// The row is a 0-based model row in column 0. A -1 from RowOf gives an invalid index and fails the
// assertion, with no click.
void ListWindowTest::ClickRow(QTableView* grid, int row) {
    ASSERT_NE(grid, nullptr);
    const QModelIndex index = grid->model()->index(row, 0);
    ASSERT_TRUE(index.isValid()) << "row " << row;
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

void ListWindowTest::DoubleClickRow(QTableView* grid, int row) {
    ASSERT_NE(grid, nullptr);
    const QModelIndex index = grid->model()->index(row, 0);
    ASSERT_TRUE(index.isValid()) << "row " << row;
    grid->scrollTo(index);
    DoubleClickAt(grid->viewport(), grid->visualRect(index).center());
}

void ListWindowTest::DoubleClickAt(QWidget* widget, QPoint pos) {
    // As the window system delivers it: press, release, double-click, release.
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

void ListWindowTest::PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(widget, static_cast<Qt::Key>(key), modifiers);
}

// Column 0's display text is read row by row in model order, which is the order the tests compare
// against.
QStringList ListWindowTest::Names(const QTableView* grid) {
    QStringList names;
    const QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Gives -1 when no row bears the name, since QStringList::indexOf finds nothing.
int ListWindowTest::RowOf(const QTableView* grid, const char* name) {
    return static_cast<int>(Names(grid).indexOf(QString::fromUtf8(name)));
}

QTableView* ListWindowTest::FrontGrid() const {
    // A point inside both the station grids and the drill-down grid.
    QWidget* top = form->childAt(QPoint(250, 330));
    // childAt returns the deepest widget at the point. A grid counts if it is that widget or one
    // of its ancestors, and the first match in this order wins. A grid that is not found is
    // skipped by the null check, and nullptr comes back when some other widget covers the point.
    for (QTableView* grid :
         {Child<QTableView>(*form, "DBGridEh1"), Child<QTableView>(*form, "DBGridEh2"),
          FindChild<QTableView>(*form, "tempdbgrid")}) {
        if (grid && top && (grid == top || grid->isAncestorOf(top)))
            return grid;
    }
    return nullptr;
}

}  // namespace korvale::test
