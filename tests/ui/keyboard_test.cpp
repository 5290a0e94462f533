// The window from the keyboard alone: the focus order and its ring, Enter,
// Space and the list keys, and every shortcut, on the real widgets.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "list_window_fixture.h"
#include "window_test_parts.h"

namespace korvale::test {
namespace {

// Converts a UTF-8 literal to a QString, so the Chinese expected names compare correctly.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Drives the window only by keys sent to whichever widget holds the focus, so each press depends
// on where the previous one left the focus.
class Keyboard : public ListWindowTest {
  protected:
    // A key as the listener presses it: to the widget that has the focus.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With no focus widget, for example when the window is not active, the ASSERT stops the
        // helper instead of sending the key nowhere.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        PressKey(focused, key, modifiers);
    }
    // Returns the focused widget's object name, or an empty string when nothing has the focus, so
    // a comparison then fails instead of crashing.
    std::string Focused() const {
        const QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName().toStdString() : std::string();
    }
    // The object names the focus passes through, `steps` presses of `key`.
    std::vector<std::string> Walk(int key, Qt::KeyboardModifiers modifiers, int steps) {
        // The list holds only the widgets reached after each press. The starting widget is not in
        // it.
        std::vector<std::string> names;
        for (int i = 0; i < steps; ++i) {
            Press(key, modifiers);
            names.push_back(Focused());
        }
        return names;
    }
    QTableView* Grid(const char* name) const { return Child<QTableView>(*form, name); }
    QString StationName() const { return Child<QLabel>(*form, "Label4")->text(); }
    QWidget* Ring() const { return Child<QWidget>(*form, "FocusRing"); }
    // Sets the focus before the current index. Enter and Space then act on this row, as the tests
    // of both keys show.
    void FocusRow(QTableView* grid, int row) {
        grid->setFocus(Qt::OtherFocusReason);
        grid->setCurrentIndex(grid->model()->index(row, 0));
    }

    // The tests that read the volume point `player` at this before Create, so every volume the
    // window sets can be read back.
    RecordingPlayer recording;
};

TEST_F(Keyboard, TabWalksEveryControlInOrderAndShiftTabWalksBack) {
    Create();
    Child<QTreeWidget>(*form, "RzTreeView1")->setFocus(Qt::OtherFocusReason);
    // Thirteen Tabs pass every control and end on the tree again, which shows the chain is a
    // closed loop.
    const std::vector<std::string> forward = {
        "DBGridEh1",      "Edit1",          "RzShapeButton6", "RzShapeButton1", "RzShapeButton3",
        "RzShapeButton4", "RzShapeButton5", "RzShapeButton7", "Image6",         "MenuButton",
        "HideButton",     "CloseButton",    "RzTreeView1"};
    EXPECT_EQ(Walk(Qt::Key_Tab, Qt::NoModifier, 13), forward);
    // Reverses the forward list without its last entry, the tree where the walk started, then adds
    // the tree. From the tree, Shift+Tab reaches CloseButton first and arrives back at the tree
    // after 13 steps.
    std::vector<std::string> backward(forward.rbegin() + 1, forward.rend());
    backward.push_back("RzTreeView1");
    EXPECT_EQ(Walk(Qt::Key_Backtab, Qt::ShiftModifier, 13), backward);

    // Drilled: the drill-down list takes the list's place and the back
    // button follows the search button.
    ClickNode("地区分类");
    // Drilling into 国际 brings tempdbgrid to the front, and it replaces DBGridEh1 in the chain.
    DoubleClickRow(Grid("DBGridEh2"), RowOf(Grid("DBGridEh2"), "国际"));
    Child<QTreeWidget>(*form, "RzTreeView1")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(Walk(Qt::Key_Tab, Qt::NoModifier, 5),
              (std::vector<std::string>{"tempdbgrid", "Edit1", "RzShapeButton6", "RzShapeButton8",
                                        "RzShapeButton1"}));
}

TEST_F(Keyboard, TheRingSurroundsTheFocusedControlOnlyWhileTheKeyboardIsUsed) {
    Create();
    Child<QTreeWidget>(*form, "RzTreeView1")->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(Ring()->isVisible());
    for (const char* name : {"DBGridEh1", "Edit1", "RzShapeButton6", "RzShapeButton1", "Image6",
                             "MenuButton", "CloseButton"}) {
        SCOPED_TRACE(name);
        QWidget* control = Child<QWidget>(*form, name);
        // Taken before the control has the focus, so the toolbutton check below can compare the
        // focused look with the unfocused one.
        const QImage before = control->grab().toImage();
        // Tabs at most 20 times until this control has the focus. A control left out of the chain
        // then fails the ASSERT instead of looping forever.
        for (int step = 0; step < 20 && Focused() != name; ++step)
            Press(Qt::Key_Tab);
        ASSERT_EQ(Focused(), name);
        ASSERT_TRUE(Ring()->isVisible());
        const QRect around(control->mapTo(form.get(), QPoint(0, 0)), control->size());
        // The ring is 3 pixels larger than the control on every side, in form coordinates. A 30x29
        // control at (10,20) gives a 36x35 ring at (7,17).
        EXPECT_EQ(Ring()->geometry(), around.adjusted(-3, -3, 3, 3));
        // The ring lies around the control: a button paints the same focused.
        if (qobject_cast<QToolButton*>(control)) {
            EXPECT_EQ(control->grab().toImage(), before);
        }
        // The left column at half height lies on the ring's own line, not on the control inside
        // it, so it must have the ring colour (255,170,0).
        const QImage ring = form->grab(Ring()->geometry()).toImage();
        EXPECT_EQ(ring.pixelColor(0, ring.height() / 2), QColor(255, 170, 0));
    }
    // A mouse press puts the window back as the mouse knows it.
    QTest::mouseClick(Child<QLabel>(*form, "Label4"), Qt::LeftButton);
    EXPECT_FALSE(Ring()->isVisible());
}

TEST_F(Keyboard, EnterPlaysAStationRowAndDrillsIntoAreasAndTypes) {
    Create();
    // The recommended stations at start: Enter and keypad Enter play the row.
    FocusRow(Grid("DBGridEh1"), 1);
    // Row 1 of the recommended list is 中央之声.
    Press(Qt::Key_Return);
    EXPECT_EQ(StationName(), U("中央之声"));
    EXPECT_TRUE(form->state().IsPlaying);
    FocusRow(Grid("DBGridEh1"), 2);
    // Keypad Enter is a different key code from Return, so it is tested on its own.
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(StationName(), U("香港电台"));

    // An area with sub-areas, a sub-area, a station.
    ClickNode("地区分类");
    FocusRow(Grid("DBGridEh2"), RowOf(Grid("DBGridEh2"), "国际"));
    Press(Qt::Key_Return);
    // Drilling also moves the focus into the drill-down grid, so the next key goes there.
    ASSERT_EQ(Focused(), "tempdbgrid");
    EXPECT_EQ(Names(Grid("tempdbgrid")), QStringList({U("日本"), U("韩国"), U("港-澳")}));
    // With no move in between, Enter acts on the row that the drill left current. The result is
    // the station list of that sub-area.
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Names(Grid("tempdbgrid")), QStringList({U("NHK World"), U("Joe's Radio")}));
    EXPECT_EQ(Level(), ListKind::AreaStations);
    // Down moves from the first station to the second, Joe's Radio.
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_EQ(StationName(), U("Joe's Radio"));

    // A type and one of its stations.
    ClickNode("类型分类");
    FocusRow(Grid("DBGridEh2"), RowOf(Grid("DBGridEh2"), "体育"));
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Level(), ListKind::TypeStations);
    // End jumps to the type's last row.
    Press(Qt::Key_End);
    Press(Qt::Key_Return);
    EXPECT_EQ(StationName(), U("体育台16"));
    // None of these steps may raise a message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(Keyboard, BackspaceAndAltLeftClimbOneLevelButEditTheSearchBox) {
    Create();
    ClickNode("地区分类");
    DoubleClickRow(Grid("DBGridEh2"), RowOf(Grid("DBGridEh2"), "国际"));
    DoubleClickRow(Grid("tempdbgrid"), RowOf(Grid("tempdbgrid"), "港-澳"));
    ASSERT_EQ(Names(Grid("tempdbgrid")), QStringList({U("香港"), U("澳门")}));

    // With the focus in the drill-down grid, Backspace climbs one level: from the sub-areas of 港-澳
    // back to those of 国际. The label then shows that path.
    Press(Qt::Key_Backspace);
    EXPECT_EQ(Names(Grid("tempdbgrid")), QStringList({U("日本"), U("韩国"), U("港-澳")}));
    EXPECT_EQ(Child<QLabel>(*form, "Label5")->text(), U("地区分类-国际"));

    // In the search box Backspace deletes; Alt+Left still climbs.
    Child<QLineEdit>(*form, "Edit1")->setFocus(Qt::OtherFocusReason);
    Child<QLineEdit>(*form, "Edit1")->setText(U("交通"));
    // In the search box Backspace deletes one character ("交通" becomes "交"). The level and the
    // front grid stay as they were.
    Press(Qt::Key_Backspace);
    EXPECT_EQ(Child<QLineEdit>(*form, "Edit1")->text(), U("交"));
    EXPECT_EQ(Level(), ListKind::AreaList);
    EXPECT_EQ(FrontGrid(), Grid("tempdbgrid"));
    // Alt+Left climbs even from the search box. From the first drill level it returns to DBGridEh2
    // and gives that grid the focus.
    Press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(FrontGrid(), Grid("DBGridEh2"));
    EXPECT_EQ(Focused(), "DBGridEh2");

    // At the top there is no level to climb: nothing happens, nothing is said.
    Press(Qt::Key_Backspace);
    EXPECT_EQ(FrontGrid(), Grid("DBGridEh2"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Keyboard, ListKeysMoveTheSelectionAndTabLeavesTheList) {
    Create();
    ClickNode("所有电台");
    QTableView* grid = Grid("DBGridEh1");
    ASSERT_EQ(Focused(), "DBGridEh1");
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    // 所有电台 has 16 rows, so End and Ctrl+End land on 15. A row of -1 marks a page key, whose
    // landing row depends on how many rows are visible.
    const Step steps[] = {
        {Qt::Key_End, Qt::NoModifier, 15},      {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_Down, Qt::NoModifier, 1},      {Qt::Key_PageDown, Qt::NoModifier, -1},
        {Qt::Key_End, Qt::ControlModifier, 15}, {Qt::Key_Up, Qt::NoModifier, 14},
        {Qt::Key_PageUp, Qt::NoModifier, -1},   {Qt::Key_Home, Qt::ControlModifier, 0},
    };
    int last = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        Press(step.key, step.modifiers);
        const int row = grid->currentIndex().row();
        if (step.row >= 0)
            EXPECT_EQ(row, step.row);
        else
            EXPECT_NE(row, last);  // a page moves by whatever fits
        // Each key selects the row and also moves ADOTable3's cursor to the same index.
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(row, {}));
        EXPECT_EQ(form->tables().ADOTable3.CurrentIndex(), static_cast<std::size_t>(row));
        last = row;
    }
    // Tab leaves the grid without moving its current row, which Ctrl+Home left at 0.
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "Edit1");
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(Keyboard, SpacePlaysAndStopsOutsideTheSearchBox) {
    Create();
    FocusRow(Grid("DBGridEh1"), 0);
    // Space on row 0 plays it. A second Space stops play and sets the play request to Stop.
    Press(Qt::Key_Space);
    EXPECT_TRUE(form->state().IsPlaying);
    EXPECT_EQ(StationName(), U("北京交通台"));
    Press(Qt::Key_Space);
    EXPECT_FALSE(form->state().IsPlaying);
    EXPECT_EQ(session.PlayRequestState.load(), PlayRequest::Stop);

    // From the tree too; in the search box Space is a blank.
    Child<QTreeWidget>(*form, "RzTreeView1")->setFocus(Qt::OtherFocusReason);
    // From the tree Space also starts play. Which station plays is not checked.
    Press(Qt::Key_Space);
    EXPECT_TRUE(form->state().IsPlaying);
    Child<QLineEdit>(*form, "Edit1")->setFocus(Qt::OtherFocusReason);
    Child<QLineEdit>(*form, "Edit1")->setText(U("a"));
    // In the search box Space is typed as a character and leaves play running.
    Press(Qt::Key_Space);
    EXPECT_EQ(Child<QLineEdit>(*form, "Edit1")->text(), U("a "));
    EXPECT_TRUE(form->state().IsPlaying);
}

TEST_F(Keyboard, EnterAndSpacePressTheFocusedButton) {
    Create();
    Child<QToolButton>(*form, "RzShapeButton5")->setFocus(Qt::TabFocusReason);
    // Enter clicks the focused button. The message the click raises is how the test sees that the
    // button was pressed.
    Press(Qt::Key_Return);
    EXPECT_EQ(LastMessage(), "请指定要收藏的频道");
    Child<QToolButton>(*form, "RzShapeButton6")->setFocus(Qt::TabFocusReason);
    // Space clicks the search button, and with the box empty it raises its message.
    Press(Qt::Key_Space);
    EXPECT_EQ(LastMessage(), "搜索关键字不能为空");

    // The title strip's controls: the menu opens with its item ready for Enter.
    Child<QToolButton>(*form, "MenuButton")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Return);
    QMenu* menu = Child<QMenu>(*form, "PopupMenu2");
    // The menu may appear only after the event loop runs. qWaitFor processes events until the menu
    // is visible or the wait times out.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    // The first item is already active, so a following Enter would trigger it.
    EXPECT_EQ(menu->activeAction(), Child<QAction>(*form, "N1"));
    menu->hide();
    Child<QToolButton>(*form, "HideButton")->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Space);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Keyboard, ShortcutsWorkWhereverTheFocusIs) {
    // Set before Create so that the starting volume is 60. The empty favourites file makes the
    // file contents after Ctrl+D predictable.
    player = &recording;
    WriteFavourites({});
    Create();
    ASSERT_EQ(recording.Volume(), 60);
    FocusRow(Grid("DBGridEh1"), 0);
    Press(Qt::Key_Return);  // 北京交通台, from the recommended list
    ASSERT_EQ(StationName(), U("北京交通台"));

    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done;
    };
    // The cases run in order, and each depends on the state the previous one left. Next goes from
    // 北京交通台 to 中央之声 and previous goes back. Volume moves in steps of 5 (60 to 65 to 60). Mute goes
    // to 0, Up while muted stays at 0, and unmute restores 60.
    const Case cases[] = {
        {"next", Qt::Key_Right, Qt::ControlModifier,
         [&] { return StationName() == U("中央之声"); }},
        {"previous", Qt::Key_Left, Qt::ControlModifier,
         [&] { return StationName() == U("北京交通台"); }},
        {"louder", Qt::Key_Up, Qt::ControlModifier, [&] { return recording.Volume() == 65; }},
        {"quieter", Qt::Key_Down, Qt::ControlModifier, [&] { return recording.Volume() == 60; }},
        {"mute", Qt::Key_M, Qt::ControlModifier,
         [&] { return recording.Volume() == 0 && form->state().Muted; }},
        {"no louder while muted", Qt::Key_Up, Qt::ControlModifier,
         [&] { return recording.Volume() == 0; }},
        {"unmute", Qt::Key_M, Qt::ControlModifier, [&] { return recording.Volume() == 60; }},
        {"favourite of the playing station", Qt::Key_D, Qt::ControlModifier,
         [&] { return FavouritesFile() == "id\r\n0\r\n100003\r\n"; }},
        {"search box", Qt::Key_F, Qt::ControlModifier,
         [&] {
             // Ctrl+F must both focus the search box and leave it empty.
             return Focused() == "Edit1" && Child<QLineEdit>(*form, "Edit1")->text().isEmpty();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From the tree: none of these belongs to the control with the focus.
        Child<QTreeWidget>(*form, "RzTreeView1")->setFocus(Qt::OtherFocusReason);
        Press(c.key, c.modifiers);
        EXPECT_TRUE(c.done());
    }

    // Ctrl+D in a station list keeps the selected row.
    ClickNode("所有电台");
    FocusRow(Grid("DBGridEh1"), RowOf(Grid("DBGridEh1"), "香港电台"));
    Press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(FavouritesFile(), "id\r\n0\r\n100003\r\n100007\r\n");
}

TEST_F(Keyboard, EscapeHidesToTheTrayAndCtrlQCloses) {
    Create();
    Grid("DBGridEh1")->setFocus(Qt::OtherFocusReason);
    // Escape only hides the window. The closing flag stays 0, which tells a hide apart from a
    // quit.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(session.ClosingFlag.load(), 0);

    // Destroys the hidden window so the next test step starts from a new, visible one.
    form = nullptr;
    Create();
    bool closed = false;
    QObject::connect(form.get(), &TForm1::closed, [&closed] { closed = true; });
    Grid("DBGridEh1")->setFocus(Qt::OtherFocusReason);
    // Ctrl+Q emits `closed` and sets the closing flag to 1.
    Press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(closed);
    EXPECT_EQ(session.ClosingFlag.load(), 1);
}

TEST_F(Keyboard, TheVolumeBarTakesArrowsPagesHomeAndEnd) {
    player = &recording;
    Create();
    Child<QWidget>(*form, "Image6")->setFocus(Qt::TabFocusReason);
    struct Step {
        int key;
        int volume;
    };
    // Arrows move the volume by 5, pages by 10, and End and Home jump to 100 and 0. Right at 100
    // and Left at 0 show that the value stays within 0 to 100.
    for (const Step& step :
         {Step{Qt::Key_Right, 65}, Step{Qt::Key_Up, 70}, Step{Qt::Key_Left, 65},
          Step{Qt::Key_Down, 60}, Step{Qt::Key_PageUp, 70}, Step{Qt::Key_PageDown, 60},
          Step{Qt::Key_End, 100}, Step{Qt::Key_Right, 100}, Step{Qt::Key_Home, 0},
          Step{Qt::Key_Left, 0}}) {
        SCOPED_TRACE(step.key);
        Press(step.key);
        EXPECT_EQ(recording.Volume(), step.volume);
        // Row 0 of the bar's pixmap is filled up to column volume-1 and not at column volume. At
        // 65, column 64 has the fill colour and column 65 does not.
        const QImage bar = Child<QLabel>(*form, "Image6")->pixmap().toImage();
        // The checks are skipped at 0 and at 100, because there one side has no column to test.
        if (step.volume > 0) {
            EXPECT_EQ(bar.pixelColor(step.volume - 1, 0), QColor(255, 170, 0));
        }
        if (step.volume < 100) {
            EXPECT_NE(bar.pixelColor(step.volume, 0), QColor(255, 170, 0));
        }
    }
}

}  // namespace
}  // namespace korvale::test
