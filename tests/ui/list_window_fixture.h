#pragma once

// A main window over a small catalogue of its own, for the tests of the
// category navigation, list drawing, search and favourites. The tests click
// and double-click the real widgets.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "child_lookup.h"
#include "main_window.h"
#include "window_test.h"

class QTableView;
class QWidget;

namespace korvale::test {

// Station ids of the fixture catalogue.
inline constexpr const char* kCentralVoice = "100001";    // 中央之声, area 2001
inline constexpr const char* kBeijingTraffic = "100003";  // 北京交通台, area 2002
inline constexpr const char* kHongKongRadio = "100007";   // 香港电台, area 3001

class ListWindowTest : public WindowTest {
  protected:
    void SetUp() override;
    // The window goes first, before the players derived fixtures gave it.
    void TearDown() override;

    // Writes the fixture catalogue (GBK) into the data folder.
    void WriteCatalogue();
    // Writes favor_list.txt with the header, the placeholder and `ids`.
    void WriteFavourites(const std::vector<std::string>& ids);
    std::string FavouritesFile() const;

    TForm1& Create();

    // Input on the real widgets.
    void ClickNode(const char* caption);
    void ClickRow(QTableView* grid, int row);
    void DoubleClickRow(QTableView* grid, int row);
    void DoubleClickAt(QWidget* widget, QPoint pos);
    void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // What the listener sees.
    static QStringList Names(const QTableView* grid);
    static int RowOf(const QTableView* grid, const char* name);
    // The grid that is on top over the list area (the widget a click there reaches).
    QTableView* FrontGrid() const;
    ListKind Level() const { return form->state().ListLevel; }

    std::unique_ptr<TForm1> form;
    // The player the window gets from Create(); none unless a test sets one.
    MediaPlayer* player = nullptr;
    // The sleep timer's clock the window gets from Create(); the steady clock unless set.
    std::function<SleepTimer::Clock::time_point()> sleepClock;
};

}  // namespace korvale::test
