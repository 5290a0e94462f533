// The decisions behind the lists: breadcrumb steps, category captions, the
// list menu's mode and how a row is drawn.
#include <gtest/gtest.h>

#include "breadcrumb.h"
#include "categories.h"
#include "list_look.h"

namespace korvale {
namespace {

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

TEST(Categories, AreKnownByTheirExactCaptions) {
    EXPECT_EQ(CategoryOf(QString::fromUtf8("所有电台")), Category::AllStations);
    EXPECT_EQ(CategoryOf(QString::fromUtf8("推荐电台")), Category::Recommended);
    EXPECT_EQ(CategoryOf(QString::fromUtf8("类型分类")), Category::Types);
    EXPECT_EQ(CategoryOf(QString::fromUtf8("地区分类")), Category::Areas);
    EXPECT_EQ(CategoryOf(QString::fromUtf8("我的收藏")), Category::Favourites);
    EXPECT_EQ(CategoryOf(QString::fromUtf8("我的收藏 ")), Category::None);
    EXPECT_EQ(CategoryOf(QString()), Category::None);
}

TEST(ListMenu, ReadsAddModeWithOrWithoutAnAccelerator) {
    struct Case {
        const char* caption;
        bool add;
    };
    for (const Case& c :
         {Case{"添加收藏", true}, Case{"添加收藏(&Z)", true}, Case{"&添加收藏", true},
          Case{"删除收藏", false}, Case{"删除收藏(&Z)", false}, Case{"添加收藏夹", false},
          Case{"", false}}) {
        EXPECT_EQ(IsAddFavouriteCaption(QString::fromUtf8(c.caption)), c.add) << c.caption;
    }
}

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
    const ListPaintState all{3, Category::AllStations, 0, 16};
    const ListPaintState allEmpty{3, Category::AllStations, 0, 0};
    const ListPaintState favourites{3, Category::Favourites, 2, 16};
    const ListPaintState favouritesEmpty{3, Category::Favourites, 0, 16};
    const ListPaintState recommended{0, Category::Recommended, 0, 0};
    const ListPaintState areas{1, Category::Areas, 0, 16};
    const ListPaintState areaStations{4, Category::Areas, 0, 4};
    const ListPaintState typeStations{5, Category::Types, 0, 0};
    const QColor bg = kListBackground, line = kListSeparator, band = kListSelection;
    const LookCase cases[] = {
        {"station row", ListGrid::Station, all, false, true, bg, line, RowIcon::Normal},
        {"selected station", ListGrid::Station, all, true, true, band, line, RowIcon::Selected},
        {"selected, grid unfocused", ListGrid::Station, all, true, false, bg, line,
         RowIcon::Normal},
        {"favourite", ListGrid::Station, favourites, true, true, band, line, RowIcon::Selected},
        {"empty favourites", ListGrid::Station, favouritesEmpty, true, true, bg, bg, RowIcon::None},
        {"empty search", ListGrid::Station, allEmpty, true, true, bg, bg, RowIcon::None},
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
    for (const LookCase& c : cases) {
        const RowLook look = DecideRowLook(c.grid, c.state, c.selected, c.focused);
        EXPECT_EQ(look.fill, c.fill) << c.what;
        EXPECT_EQ(look.separator, c.separator) << c.what;
        EXPECT_EQ(look.icon, c.icon) << c.what;
    }
}

}  // namespace
}  // namespace korvale
