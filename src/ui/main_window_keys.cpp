// The window's keys: Enter, Home and End in the lists, Enter on the buttons,
// and the shortcuts that work wherever the focus is.
#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>

#include "event_hook.h"
#include "list_actions.h"
#include "main_window.h"
#include "media_player.h"
#include "volume_bar_label.h"

namespace korvale {
namespace {

constexpr int kVolumeKeyStep = 5;

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

Qt::KeyboardModifiers WithoutKeypad(const QKeyEvent& key) {
    return key.modifiers() & ~Qt::KeypadModifier;
}

// Enter and Return press a focused button, as Space does.
void PressOnEnter(QAbstractButton* button) {
    EventHook::Install(button, {QEvent::KeyPress}, [button](QEvent* event) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!IsEnter(*key) || WithoutKeypad(*key) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        button->click();
        return true;
    });
}

// Moves the list's current row to `row`, selecting it as a click would.
void GoToRow(QTableView* grid, int row) {
    const QAbstractItemModel* rows = grid->model();
    if (!rows || rows->rowCount() == 0)
        return;
    grid->setCurrentIndex(rows->index(std::clamp(row, 0, rows->rowCount() - 1), 0));
}

}  // namespace

void TForm1::SetUpListKeys(QTableView* grid, void (TForm1::*activate)()) {
    // Tab leaves the list; the arrows and the page keys move in it.
    grid->setTabKeyNavigation(false);
    EventHook::Install(grid, {QEvent::KeyPress}, [this, grid, activate](QEvent* event) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = WithoutKeypad(*key);
        if (IsEnter(*key) && modifiers == Qt::NoModifier) {
            if (!key->isAutoRepeat())
                (this->*activate)();
            return true;
        }
        // Home and End go to the first and the last row, not to a column.
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier)) {
            GoToRow(grid, key->key() == Qt::Key_Home ? 0 : grid->model()->rowCount() - 1);
            return true;
        }
        return false;
    });
}

void TForm1::SetUpKeys() {
    SetUpListKeys(DBGridEh1, &TForm1::DBGridEh1DblClick);
    SetUpListKeys(DBGridEh2, &TForm1::DBGridEh2DblClick);
    for (QAbstractButton* button :
         {RzShapeButton1, RzShapeButton3, RzShapeButton4, RzShapeButton5, RzShapeButton6,
          RzShapeButton7, RzShapeButton8, MenuButton, HideButton, CloseButton})
        PressOnEnter(button);
    connect(volumeBar_, &VolumeBarLabel::volumeRequested, this,
            [this](int volume) { SetVolumeFromKeys(volume); });

    const auto shortcut = [this](QKeySequence keys, auto action) {
        auto* made = new QShortcut(keys, this);
        connect(made, &QShortcut::activated, this, action);
    };
    // In the search box these keys edit the text: the box takes them first.
    shortcut(QKeySequence(Qt::Key_Space), [this] { PlayOrStopFromKeys(); });
    shortcut(QKeySequence(Qt::Key_Backspace), [this] { BackFromKeys(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { BackFromKeys(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { RzShapeButton3Click(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { RzShapeButton4Click(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Up),
             [this] { SetVolumeFromKeys(volumeBar_->Volume() + kVolumeKeyStep); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Down),
             [this] { SetVolumeFromKeys(volumeBar_->Volume() - kVolumeKeyStep); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { RzShapeButton7Click(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F),
             [this] { Edit1->setFocus(Qt::ShortcutFocusReason); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { AddFavouriteFromKeys(); });
    shortcut(QKeySequence(Qt::Key_Escape), [this] { HideOrMinimise(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
}

void TForm1::PlayOrStopFromKeys() {
    // On a focused button Space presses that button, as everywhere else.
    if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        button && button->window() == this) {
        button->click();
        return;
    }
    RzShapeButton1Click();
}

void TForm1::BackFromKeys() {
    // Only a drilled list has a level to go back to.
    if (Panel2->isVisible())
        RzShapeButton8Click();
}

void TForm1::AddFavouriteFromKeys() {
    // The row selected in a list of stations, else the station last started.
    const ListKind level = state_.ListLevel;
    const bool stationRow = (DBGridEh1->hasFocus() && !state_.FavouritesShown) ||
                            (tempdbgrid && tempdbgrid->hasFocus() && level != ListKind::AreaList);
    state_.AddFromPopup = stationRow;
    RzShapeButton5Click();
}

void TForm1::SetVolumeFromKeys(int volume) {
    // As with the bar: a muted player keeps its silence until unmuted.
    if (state_.Muted || !player())
        return;
    const int wanted = std::clamp(volume, VolumeBarLabel::kMinimum, VolumeBarLabel::kMaximum);
    player()->SetVolume(wanted);
    DrawVolumeBar(player()->Volume());
}

}  // namespace korvale
