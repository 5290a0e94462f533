// The window as a screen reader sees it, through Qt's accessibility
// interfaces: names and roles, the volume slider, the clock, the status
// line, the lists on screen only, and message boxes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "button_texts.h"
#include "list_window_fixture.h"
#include "window_test_parts.h"

namespace korvale::test {
namespace {

// Converts a UTF-8 literal so the Chinese names in the cases compare equal to the QString the
// interface returns.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Returns the interface a screen reader would get. It can be nullptr: Collect drops a null node,
// and the name test asserts against it.
QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Every object on the accessibility tree under `root`, as a screen reader
// walks it: from each interface to its children.
void Collect(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& found, int depth = 0) {
    // Stops at a null child and below depth 12, so nodes more than twelve levels down are never
    // collected.
    if (!root || depth > 12)
        return;
    found.push_back(root);
    // Rows and cells of the lists are the lists' own business here.
    if (root->role() == QAccessible::Table || root->role() == QAccessible::Tree)
        return;
    for (int i = 0; i < root->childCount(); ++i)
        Collect(root->child(i), found, depth + 1);
}

// Adds accessibility-tree queries to the list-window fixture. Each query walks the tree again, so
// its answer reflects what is on screen at that moment.
class ScreenReader : public ListWindowTest {
  protected:
    // Builds a fresh walk from the form's own interface on every call; nothing is cached between
    // calls.
    std::vector<QAccessibleInterface*> Tree() const {
        std::vector<QAccessibleInterface*> found;
        Collect(Accessible(form.get()), found);
        return found;
    }
    // Matches by object identity, not by accessible name. A name with no child gives false rather
    // than ending the run, so decorations that may not exist can still be checked.
    bool OnTree(const char* name) const {
        QObject* object = FindChild<QObject>(*form, name);
        for (QAccessibleInterface* node : Tree()) {
            if (object && node->object() == object)
                return true;
        }
        return false;
    }
    // Lists which of the three grids are on the tree, in fixed order. The tests expect exactly
    // one, e.g. {"DBGridEh1"} right after Create.
    std::vector<std::string> ListsOnTree() const {
        std::vector<std::string> lists;
        for (const char* name : {"DBGridEh1", "DBGridEh2", "tempdbgrid"}) {
            if (OnTree(name))
                lists.push_back(name);
        }
        return lists;
    }
    // Child ends the run if the grid is missing, so callers never receive nullptr.
    QTableView* Grid(const char* name) const { return Child<QTableView>(*form, name); }

    // Tests point `player` here before Create, so the window plays through it and the volume test
    // can read Volume().
    RecordingPlayer recording;
};

TEST_F(ScreenReader, EveryControlHasANameThatSaysWhatItDoesAndItsRole) {
    // Must come before Create, which builds the window around whatever `player` points to.
    player = &recording;
    Create();
    struct Case {
        const char* object;
        QAccessible::Role role;
        const char* name;
    };
    // Label2 starts with an empty name. Once playing starts, it takes its name from the label's
    // text, which is checked further down.
    const Case cases[] = {
        {"RzTreeView1", QAccessible::Tree, "电台分类"},
        {"DBGridEh1", QAccessible::Table, "电台列表"},
        {"DBGridEh2", QAccessible::Table, "分类列表"},
        {"Edit1", QAccessible::EditableText, "搜索电台"},
        {"RzShapeButton6", QAccessible::Button, "搜索"},
        {"RzShapeButton8", QAccessible::Button, "返回"},
        {"RzShapeButton1", QAccessible::Button, "播放"},
        {"RzShapeButton3", QAccessible::Button, "上一个"},
        {"RzShapeButton4", QAccessible::Button, "下一个"},
        {"RzShapeButton5", QAccessible::Button, "收藏该频道"},
        {"RzShapeButton7", QAccessible::Button, "静音"},
        {"Image6", QAccessible::Slider, "音量"},
        {"MenuButton", QAccessible::Button, "菜单"},
        {"HideButton", QAccessible::Button, "隐藏到托盘"},
        {"CloseButton", QAccessible::Button, "关闭"},
        {"VrClock1", QAccessible::StaticText, "已收听 00:00:00"},
        {"Label2", QAccessible::StatusBar, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        // Child already ends the run when the widget is missing, so the assert only catches a
        // widget with no interface.
        QAccessibleInterface* node = Accessible(Child<QWidget>(*form, c.object));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), c.role);
        EXPECT_EQ(node->text(QAccessible::Name), U(c.name));
    }
    // Every button the keyboard reaches is named.
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        // Hidden buttons, and buttons that take no focus, are exempt, since the keyboard never
        // reaches them.
        if (button->isVisible() && button->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(Accessible(button)->text(QAccessible::Name).isEmpty())
                << button->objectName().toStdString();
        }
    }
    // Names that follow the state.
    FindChild<QTableView>(*form, "DBGridEh1")->setFocus();
    // Selects row 0 so the play click has a station to start. After the click, the play button's
    // name becomes the stop caption.
    Grid("DBGridEh1")->setCurrentIndex(Grid("DBGridEh1")->model()->index(0, 0));
    form->RzShapeButton1Click();
    EXPECT_EQ(Accessible(Child<QWidget>(*form, "RzShapeButton1"))->text(QAccessible::Name),
              U("停止"));
    // The status line reads as what it shows.
    EXPECT_EQ(Accessible(Child<QWidget>(*form, "Label2"))->text(QAccessible::Name),
              Child<QLabel>(*form, "Label2")->text());
    // Without this, the equality above would also pass with both strings empty.
    EXPECT_FALSE(Child<QLabel>(*form, "Label2")->text().isEmpty());
    // Mute toggles, and the button's accessible name switches to the unmute caption.
    form->RzShapeButton7Click();
    EXPECT_EQ(Accessible(Child<QWidget>(*form, "RzShapeButton7"))->text(QAccessible::Name),
              U("取消静音"));
}

TEST_F(ScreenReader, TheVolumeIsASliderFromNoughtToAHundredThatCanBeSet) {
    player = &recording;
    Create();
    QAccessibleValueInterface* volume =
        Accessible(Child<QWidget>(*form, "Image6"))->valueInterface();
    ASSERT_NE(volume, nullptr);
    // The window starts at volume 60 on a 0 to 100 scale in steps of 5.
    EXPECT_EQ(volume->currentValue().toInt(), 60);
    EXPECT_EQ(volume->minimumValue().toInt(), 0);
    EXPECT_EQ(volume->maximumValue().toInt(), 100);
    EXPECT_EQ(volume->minimumStepSize().toInt(), 5);

    volume->setCurrentValue(35);
    EXPECT_EQ(recording.Volume(), 35);
    EXPECT_EQ(volume->currentValue().toInt(), 35);
    // 150 is past the maximum, so the player receives 100: values set through the interface are
    // clamped to the range.
    volume->setCurrentValue(150);
    EXPECT_EQ(recording.Volume(), 100);
    // The mouse moves are read back too.
    form->volDown(20);
    form->Image6MouseUp();
    EXPECT_EQ(volume->currentValue().toInt(), 20);
}

TEST_F(ScreenReader, TheClockIsOneLabelAndDecorationIsNotRead) {
    Create();
    int clocks = 0;
    for (QAccessibleInterface* node : Tree()) {
        const QString name = node->text(QAccessible::Name);
        // No node may be read as a bare "0".
        EXPECT_NE(name, U("0"));
        if (name.contains(U("00:00:00")))
            ++clocks;
    }
    // Exactly one node shows the zeroed time, so the unlit clock copy must stay off the tree.
    EXPECT_EQ(clocks, 1);
    for (const char* decoration : {"VrClock1Unlit", "Image5", "Image7", "FocusRing", "CheckBox1",
                                   "Label6", "Label7", "Label8", "Label9"})
        EXPECT_FALSE(OnTree(decoration)) << decoration;
    for (const char* control : {"VrClock1", "Label2", "Label4", "Image6", "Edit1", "RzTreeView1",
                                "MenuButton", "HideButton", "CloseButton"})
        EXPECT_TRUE(OnTree(control)) << control;
}

TEST_F(ScreenReader, OnlyTheListOnScreenIsOnTheTree) {
    Create();
    EXPECT_EQ(ListsOnTree(), std::vector<std::string>{"DBGridEh1"});
    // Choosing a category node swaps the station grid for the category grid on the tree.
    ClickNode("地区分类");
    EXPECT_EQ(ListsOnTree(), std::vector<std::string>{"DBGridEh2"});

    // Drilling into a category row brings up tempdbgrid in place of both other grids, and the back
    // button joins the tree.
    DoubleClickRow(Grid("DBGridEh2"), RowOf(Grid("DBGridEh2"), "国际"));
    EXPECT_EQ(ListsOnTree(), std::vector<std::string>{"tempdbgrid"});
    EXPECT_TRUE(OnTree("RzShapeButton8"));
    // The drill-down grid is named after its content. One level in it lists categories, and one
    // level deeper it lists stations.
    EXPECT_EQ(Accessible(Grid("tempdbgrid"))->text(QAccessible::Name), U("分类列表"));
    DoubleClickRow(Grid("tempdbgrid"), RowOf(Grid("tempdbgrid"), "日本"));
    EXPECT_EQ(Accessible(Grid("tempdbgrid"))->text(QAccessible::Name), U("电台列表"));

    // Back up to the top: the category list again, the drill-down panel gone.
    form->RzShapeButton8Click();
    // The first back press climbs one level only, so the drill-down grid is still the list shown.
    EXPECT_EQ(ListsOnTree(), std::vector<std::string>{"tempdbgrid"});
    // The second back press returns to DBGridEh2 and removes the back button from the tree.
    form->RzShapeButton8Click();
    EXPECT_EQ(ListsOnTree(), std::vector<std::string>{"DBGridEh2"});
    EXPECT_FALSE(OnTree("RzShapeButton8"));

    ClickNode("我的收藏");
    EXPECT_EQ(ListsOnTree(), std::vector<std::string>{"DBGridEh1"});
}

// Answers the message box that the window opens with `key`, and records its
// buttons' texts; gives up after a bound.
class BoxAnswerer {
  public:
    // Polls every 20 ms for a modal QMessageBox. While none is up, it keeps polling until 20 s
    // have passed since construction, then stops.
    explicit BoxAnswerer(int key) {
        clock_.start();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                if (clock_.elapsed() > 20000)
                    timer_.stop();
                return;
            }
            // The texts are read before the key, because the key closes the box.
            for (QAbstractButton* button : box->buttons())
                texts.push_back(button->text().toStdString());
            // Stopping first means each answerer handles at most one box.
            timer_.stop();
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
        timer_.start();
    }
    std::vector<std::string> texts;

  private:
    QTimer timer_;
    QElapsedTimer clock_;
};

TEST_F(ScreenReader, MessageBoxesSayOkInChineseAndAnswerEnterAndEscape) {
    // Installed before any box opens, so the boxes' standard buttons carry the Chinese caption
    // checked below.
    InstallChineseButtonTexts(*QCoreApplication::instance());
    MainWindowParts parts = Parts();
    parts.showMessage = nullptr;  // the real boxes
    AddLoopingWorkers(parts);
    form = Show(std::move(parts));
    struct Case {
        const char* what;
        int key;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"placed, Enter", Qt::Key_Return, [&] { form->ShowMessageAt(100, 200, U("收藏为空！")); }},
        {"placed, Escape", Qt::Key_Escape, [&] { form->ShowMessageAt(100, 200, U("收藏为空！")); }},
        {"centred, Enter", Qt::Key_Enter, [&] { form->ShowMessageCentred(U("预期之外！")); }},
        {"centred, Escape", Qt::Key_Escape, [&] { form->ShowMessageCentred(U("预期之外！")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built before show(), because show() blocks in the box's modal loop. Only the already
        // running timer can answer from inside it.
        BoxAnswerer answer(c.key);
        c.show();  // returns once the box is answered
        // One button only, with the Chinese OK caption, whichever key answered.
        EXPECT_EQ(answer.texts, std::vector<std::string>{"确定"});
        // No modal window is left behind after the answer.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
}  // namespace korvale::test
