// The drawing of the list rows: separators, the selection band, the row icons
// and the blank empty lists, read back from the painted grids.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "list_look.h"
#include "list_window_fixture.h"

namespace korvale::test {
namespace {

// Converts a UTF-8 literal to a QString for comparison with model text.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Builds the path of a skin picture under the source tree given by the KORVALE_SOURCE_DIR define.
QString SkinFile(const char* name) {
    return QString::fromUtf8(KORVALE_SOURCE_DIR) + QStringLiteral("/resources/skin/app/") +
           QString::fromUtf8(name);
}

// A point of the icons where "music.kor", "music1.kor" and both backgrounds
// all differ, so that a pixel there tells which icon, if any, was drawn.
QPoint TellingIconPoint(const QImage& normal, const QImage& selected) {
    // Scans row by row and returns the first point that qualifies. It returns (-1,-1) when there
    // is none, and SetUp rejects that result.
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            const QColor a = normal.pixelColor(x, y), b = selected.pixelColor(x, y);
            if (a != b && a != kListBackground && a != kListSelection && b != kListBackground &&
                b != kListSelection)
                return {x, y};
        }
    }
    return {-1, -1};
}

class ListDrawing : public ListWindowTest {
  protected:
    // Both icons must load at 30x29, so the telling point lies inside a row's icon strip.
    void SetUp() override {
        ListWindowTest::SetUp();
        normal = QImage(SkinFile("music.kor"));
        selected = QImage(SkinFile("music1.kor"));
        ASSERT_EQ(normal.size(), QSize(30, 29));
        at = TellingIconPoint(normal, selected);
        ASSERT_GE(at.x(), 0);
    }

    // What the listener sees of row `row`: the colour in the icon strip at the
    // telling point, in the band right of the name, and on the separator line.
    struct Row {
        QColor icon, band, separator;
    };
    Row Painted(QTableView* grid, int row) const {
        // Grabs the viewport again on each call, so the colours reflect the current focus and
        // selection.
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // The icon sample sits at the telling point, offset from the cell's top-left. The band
        // sample is 4 pixels in from the cell's right and top. The separator sample is 40 pixels
        // in, on the cell's bottom pixel row.
        return {image.pixelColor(cell.topLeft() + at),
                image.pixelColor(cell.right() - 4, cell.top() + 4),
                image.pixelColor(cell.left() + 40, cell.bottom())};
    }
    // True only when every pixel has the given colour. An empty image therefore counts as true.
    static bool AllOf(const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != colour)
                    return false;
        return true;
    }

    QImage normal, selected;
    QPoint at;
};

TEST_F(ListDrawing, StationRowsShowIconsSeparatorsAndTheBandOnlyWhileFocused) {
    Create();
    ClickNode("所有电台");
    ClickRow(Child<QTableView>(*form, "DBGridEh1"), 2);
    // ClickRow gave the grid the focus, which the band check below depends on.
    ASSERT_TRUE(Child<QTableView>(*form, "DBGridEh1")->hasFocus());

    const Row plain = Painted(Child<QTableView>(*form, "DBGridEh1"), 1);
    EXPECT_EQ(plain.icon, normal.pixelColor(at));
    EXPECT_EQ(plain.band, kListBackground);
    EXPECT_EQ(plain.separator, kListSeparator);

    const Row chosen = Painted(Child<QTableView>(*form, "DBGridEh1"), 2);
    EXPECT_EQ(chosen.icon, selected.pixelColor(at));
    EXPECT_EQ(chosen.band, kListSelection);
    EXPECT_EQ(chosen.separator, kListSeparator);

    // Without the focus the station grid shows no selection.
    Child<QLineEdit>(*form, "Edit1")->setFocus();
    const Row unfocused = Painted(Child<QTableView>(*form, "DBGridEh1"), 2);
    EXPECT_EQ(unfocused.icon, normal.pixelColor(at));
    EXPECT_EQ(unfocused.band, kListBackground);

    // The recommended list has its icons too.
    ClickNode("推荐电台");
    // After switching nodes, row 0 is drawn with the selected icon and row 1 with the normal one.
    EXPECT_EQ(Painted(Child<QTableView>(*form, "DBGridEh1"), 0).icon, selected.pixelColor(at));
    EXPECT_EQ(Painted(Child<QTableView>(*form, "DBGridEh1"), 1).icon, normal.pixelColor(at));
}

// This grid draws no icons. The selected row shows the selection colour even at the icon point,
// and the band stays while the search box has the focus.
TEST_F(ListDrawing, TheCategoryGridKeepsItsBandWithoutFocusAndHasNoIcons) {
    Create();
    ClickNode("类型分类");
    ClickRow(Child<QTableView>(*form, "DBGridEh2"), 1);
    Child<QLineEdit>(*form, "Edit1")->setFocus();
    const Row chosen = Painted(Child<QTableView>(*form, "DBGridEh2"), 1);
    EXPECT_EQ(chosen.band, kListSelection);
    EXPECT_EQ(chosen.icon, kListSelection);
    EXPECT_EQ(chosen.separator, kListSeparator);
    const Row plain = Painted(Child<QTableView>(*form, "DBGridEh2"), 0);
    EXPECT_EQ(plain.icon, kListBackground);
    EXPECT_EQ(plain.separator, kListSeparator);
}

TEST_F(ListDrawing, DrilledSubAreasHaveNoIconsAndTheirStationsHave) {
    Create();
    ClickNode("地区分类");
    DoubleClickRow(Child<QTableView>(*form, "DBGridEh2"),
                   RowOf(Child<QTableView>(*form, "DBGridEh2"), "国际"));
    QTableView* grid = Child<QTableView>(*form, "tempdbgrid");
    // The sub-area rows have no icon. The current row 0 shows the selection colour at the icon
    // point, and the other rows show the background.
    EXPECT_EQ(Painted(grid, 0).icon, kListSelection);
    EXPECT_EQ(Painted(grid, 1).icon, kListBackground);
    EXPECT_EQ(Painted(grid, 1).separator, kListSeparator);

    DoubleClickRow(grid, RowOf(grid, "日本"));
    Child<QLineEdit>(*form, "Edit1")
        ->setFocus();  // the drill-down grid shows its selection regardless
    EXPECT_EQ(Painted(grid, 0).icon, selected.pixelColor(at));
    EXPECT_EQ(Painted(grid, 0).band, kListSelection);
    EXPECT_EQ(Painted(grid, 1).icon, normal.pixelColor(at));
}

// An empty result paints only background, with no separators or band.
TEST_F(ListDrawing, AnEmptySearchResultAndAnEmptyFavouritesListAreBlank) {
    Create();
    Child<QLineEdit>(*form, "Edit1")->setText(U("没有这个台"));
    QTest::mouseClick(Child<QToolButton>(*form, "RzShapeButton6"), Qt::LeftButton);
    ASSERT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 0);
    EXPECT_TRUE(AllOf(Child<QTableView>(*form, "DBGridEh1")->viewport()->grab().toImage(),
                      kListBackground));

    ClickNode("我的收藏");
    ASSERT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->rowCount(), 0);
    EXPECT_TRUE(AllOf(Child<QTableView>(*form, "DBGridEh1")->viewport()->grab().toImage(),
                      kListBackground));
}

TEST_F(ListDrawing, MissingIconFilesLeaveTheRowsWithoutIcons) {
    // An empty directory as the app directory means the icons cannot be loaded. The rows still
    // draw their band, separator and name.
    TempDir appDir;  // no pictures at all
    session.AppDir = appDir.Slashed();
    Create();
    ClickNode("所有电台");
    ClickRow(Child<QTableView>(*form, "DBGridEh1"), 1);
    EXPECT_EQ(Painted(Child<QTableView>(*form, "DBGridEh1"), 0).icon, kListBackground);
    EXPECT_EQ(Painted(Child<QTableView>(*form, "DBGridEh1"), 1).icon, kListSelection);
    EXPECT_EQ(Painted(Child<QTableView>(*form, "DBGridEh1"), 1).separator, kListSeparator);
    EXPECT_EQ(Child<QTableView>(*form, "DBGridEh1")->model()->index(1, 0).data().toString(),
              U("中央经济之声"));
}

TEST_F(ListDrawing, AnIconFileReplacedWhileRunningIsDrawnAfresh) {
    TempDir appDir;
    for (const char* name : {"music.kor", "music1.kor"})
        std::filesystem::copy_file(SkinFile(name).toStdString(), appDir.Path() / name);
    session.AppDir = appDir.Slashed();
    Create();
    ClickNode("所有电台");
    EXPECT_EQ(Painted(Child<QTableView>(*form, "DBGridEh1"), 1).icon, normal.pixelColor(at));

    QImage red(16, 16, QImage::Format_RGB888);
    red.fill(QColor(200, 0, 0));
    // Saves as BMP explicitly, because Qt cannot infer a format from the .kor suffix.
    ASSERT_TRUE(red.save(QString::fromStdString((appDir.Path() / "music.kor").string()), "BMP"));
    // The next paint shows the new picture's colour at the telling point. The file is therefore
    // read again, not kept from the first paint.
    EXPECT_EQ(Painted(Child<QTableView>(*form, "DBGridEh1"), 1).icon, QColor(200, 0, 0));
}

TEST_F(ListDrawing, RowsStayItemsThatScreenReadersRead) {
    Create();
    ClickNode("推荐电台");
    QAccessibleInterface* grid =
        QAccessible::queryAccessibleInterface(Child<QTableView>(*form, "DBGridEh1"));
    ASSERT_NE(grid, nullptr);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    // The recommended list has three rows, and cell (1,0) is read by its station name.
    EXPECT_EQ(table->rowCount(), 3);
    QAccessibleInterface* cell = table->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), U("中央之声"));
}

}  // namespace
}  // namespace korvale::test
