// The decisions behind the lists: breadcrumb steps, the categories of the
// tree's nodes and how a row is drawn.
#include <gtest/gtest.h>

#include <QTreeWidgetItem>

#include "breadcrumb.h"
#include "categories.h"
#include "list_look.h"

namespace korvale {
namespace {

// The area "港-澳" holds a dash itself, so the joined text cannot be split back at dashes; the pops
// still remove "香港" and then "港-澳" whole, so Pop works on the stored steps and not on the text.
// Popping with no steps left keeps the caption given to Reset, and a later Reset puts its own
// caption in place.
TEST(Breadcrumb, JoinsStepsWithDashesAndStepsBackOverWholeNames) {
    Breadcrumb path;
    path.Reset("地区分类");
    EXPECT_EQ(path.Text(), "地区分类");
    path.Push("国际");
    path.Push("港-澳");
    path.Push("香港");
    EXPECT_EQ(path.Text(), "地区分类-国际-港-澳-香港");
    path.Pop();
    EXPECT_EQ(path.Text(), "地区分类-国际-港-澳");
    path.Pop();
    EXPECT_EQ(path.Text(), "地区分类-国际");
    path.Pop();
    path.Pop();  // the caption stays
    EXPECT_EQ(path.Text(), "地区分类");
    path.Reset("类型分类");
    EXPECT_EQ(path.Text(), "类型分类");
}

// Each node starts with the favourites caption and is then renamed, whatever category it is given,
// so a match proves that CategoryOf reads the value SetCategory stored and not the caption. A node
// never given a category and a null pointer both yield Category::None.
TEST(Categories, TravelWithTheNodeWhateverItsCaptionReads) {
    for (const Category category : {Category::AllStations, Category::Recommended, Category::Types,
                                    Category::Areas, Category::Favourites}) {
        QTreeWidgetItem node({QString::fromUtf8(kFavouritesCaption)});
        SetCategory(node, category);
        EXPECT_EQ(CategoryOf(&node), category);
        node.setText(0, QStringLiteral("Favourites"));
        EXPECT_EQ(CategoryOf(&node), category);
    }
    const QTreeWidgetItem plain({QString::fromUtf8(kAllStationsCaption)});
    EXPECT_EQ(CategoryOf(&plain), Category::None);
    EXPECT_EQ(CategoryOf(nullptr), Category::None);
}

// One row of the table below: the grid, the list state, whether the row is selected and whether
// the grid has focus, then the fill, the separator colour and the icon that DecideRowLook must
// return; `what` labels a failure.
struct LookCase {
    const char* what;
    ListGrid grid;
    ListPaintState state;
    bool selected;
    bool focused;
    QColor fill;
    QColor separator;
    RowIcon icon;
};

TEST(RowLook, FollowsTheGridTheCategoryAndTheSelection) {
    // Going by the expected looks, the count that makes a list empty depends on its category. All
    // stations use the fourth value (16 against 0). Favourites use the third (2 against 0, with
    // the fourth at 16). History uses the fifth (3 against 0, with the third at 2). Recommended
    // rows draw normally with every count at zero.
    const ListPaintState all{ListKind::StationList, Category::AllStations, 0, 16};
    const ListPaintState allEmpty{ListKind::StationList, Category::AllStations, 0, 0};
    const ListPaintState favourites{ListKind::StationList, Category::Favourites, 2, 16};
    const ListPaintState favouritesEmpty{ListKind::StationList, Category::Favourites, 0, 16};
    const ListPaintState recommended{ListKind::AtStart, Category::Recommended, 0, 0};
    const ListPaintState areas{ListKind::AreaList, Category::Areas, 0, 16};
    const ListPaintState areaStations{ListKind::AreaStations, Category::Areas, 0, 4};
    const ListPaintState typeStations{ListKind::TypeStations, Category::Types, 0, 0};
    const ListPaintState history{ListKind::StationList, Category::History, 0, 16, 3};
    const ListPaintState historyEmpty{ListKind::StationList, Category::History, 2, 16, 0};
    const QColor bg = kListBackground, line = kListSeparator, band = kListSelection;
    // The station grid shows the band and the selected icon only when the row is selected and the
    // grid focused. An empty list paints fill and separator in the background colour, with no
    // icon. The category and drill-down grids band a selected row even without focus. On the
    // drill-down grid the icon follows the list kind: none for sub-areas, an icon for stations.
    const LookCase cases[] = {
        {"station row", ListGrid::Station, all, false, true, bg, line, RowIcon::Normal},
        {"selected station", ListGrid::Station, all, true, true, band, line, RowIcon::Selected},
        {"selected, grid unfocused", ListGrid::Station, all, true, false, bg, line,
         RowIcon::Normal},
        {"favourite", ListGrid::Station, favourites, true, true, band, line, RowIcon::Selected},
        {"empty favourites", ListGrid::Station, favouritesEmpty, true, true, bg, bg, RowIcon::None},
        {"empty search", ListGrid::Station, allEmpty, true, true, bg, bg, RowIcon::None},
        {"recent station", ListGrid::Station, history, true, true, band, line, RowIcon::Selected},
        {"no recent stations", ListGrid::Station, historyEmpty, true, true, bg, bg, RowIcon::None},
        {"recommended, any count", ListGrid::Station, recommended, false, true, bg, line,
         RowIcon::Normal},
        {"category row", ListGrid::Category, areas, false, false, bg, line, RowIcon::None},
        {"category selection without focus", ListGrid::Category, areas, true, false, band, line,
         RowIcon::None},
        {"sub-area", ListGrid::DrillDown, areas, true, true, band, line, RowIcon::None},
        {"area station", ListGrid::DrillDown, areaStations, false, false, bg, line,
         RowIcon::Normal},
        {"type station, selected without focus", ListGrid::DrillDown, typeStations, true, false,
         band, line, RowIcon::Selected},
    };
    // Each expectation carries the case label, so a failing row names itself.
    for (const LookCase& c : cases) {
        const RowLook look = DecideRowLook(c.grid, c.state, c.selected, c.focused);
        EXPECT_EQ(look.fill, c.fill) << c.what;
        EXPECT_EQ(look.separator, c.separator) << c.what;
        EXPECT_EQ(look.icon, c.icon) << c.what;
    }
}

}  // namespace
}  // namespace korvale
