// The keyboard's way through the window: which controls take the focus, in
// which order, the ring that shows it, the title strip's controls and the
// names screen readers read.
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include "event_hook.h"
#include "focus_ring.h"
#include "main_window.h"
#include "named_widget.h"
#include "skin_button.h"
#include "volume_bar_label.h"
#include "window_accessibility.h"

namespace korvale {
namespace {

// A control over one of the title strip's painted areas. The skin paints the
// face and the window keeps taking the mouse there; the control is for the
// keyboard and screen readers, and paints nothing itself.
QToolButton* MakeTitleButton(QWidget* window, const char* name, QRect place, const char* label) {
    QToolButton* button = MakeNamed<SkinButton>(window, name, place);
    button->setAutoRaise(true);
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(QString::fromUtf8(label));
    return button;
}

bool IsKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

}  // namespace

void TForm1::SetUpFocus() {
    // The title strip's areas as the hit test knows them (y 5 to 26).
    MenuButton = MakeTitleButton(this, "MenuButton", {260, 5, 40, 22}, "菜单");
    HideButton = MakeTitleButton(this, "HideButton", {301, 5, 39, 22}, "隐藏到托盘");
    CloseButton = MakeTitleButton(this, "CloseButton", {340, 5, 40, 22}, "关闭");
    connect(MenuButton, &QToolButton::clicked, this, [this] {
        PopupMenu2->popup(QPoint(geometry().left() + 260, geometry().top() + 26));
        // Opened from the keyboard: Enter takes the first item at once.
        PopupMenu2->setActiveAction(N1);
    });
    connect(HideButton, &QToolButton::clicked, this, [this] { HideOrMinimise(); });
    connect(CloseButton, &QToolButton::clicked, this, [this] { close(); });

    RzTreeView1->setAccessibleName(QString::fromUtf8("电台分类"));
    DBGridEh1->setAccessibleName(QString::fromUtf8("电台列表"));
    DBGridEh2->setAccessibleName(QString::fromUtf8("分类列表"));
    Edit1->setAccessibleName(QString::fromUtf8("搜索电台"));

    // Tab and Shift+Tab walk the controls in this order; a hidden one (the
    // lists not shown, the back button outside a drill) is passed over.
    QWidget* const order[] = {RzTreeView1,    DBGridEh1,      DBGridEh2,      Edit1,
                              RzShapeButton6, RzShapeButton8, RzShapeButton1, RzShapeButton3,
                              RzShapeButton4, RzShapeButton5, RzShapeButton7, Image6,
                              MenuButton,     HideButton,     CloseButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Reached from the keyboard, the search box drops its placeholder as it
    // does for a press.
    EventHook::Install(Edit1, {QEvent::FocusIn}, [this](QEvent* event) {
        if (IsKeyboardReason(static_cast<QFocusEvent*>(event)->reason()))
            Edit1MouseDown();
        return false;
    });

    focusRing_ = new FocusRing(this);
}

void TForm1::ShowListGrid(QTableView* front) {
    // The one shown first, so the focus does not wander while the others go.
    if (front == tempdbgrid) {
        Panel2->show();
        Panel2->raise();
    } else {
        front->show();
    }
    for (QTableView* grid : {DBGridEh1, DBGridEh2}) {
        if (grid != front)
            grid->hide();
    }
    if (front != tempdbgrid)
        Panel2->hide();
    AnnounceChildrenChanged(*Panel1);
    AnnounceChildrenChanged(*this);
}

void TForm1::TakeKeyboardBack() {
    // Without a window manager to hand it back, the keyboard would stay with
    // the closed box and the next key would go nowhere.
    if (isVisible())
        activateWindow();
}

void TForm1::NameDrillDownList() {
    const bool categories = state_.ListLevel == ListKind::AreaList;
    tempdbgrid->setAccessibleName(QString::fromUtf8(categories ? "分类列表" : "电台列表"));
}

}  // namespace korvale
