// The window's chrome: outline, background, title-strip areas, tray, banner.
#include <string>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QUrl>

#include "hit_areas.h"
#include "log.h"
#include "main_window.h"

namespace korvale {

const char* const TForm1::kProductWebAddress = "https://korvale.example.org/";

void TForm1::CreateTitleMenus() {
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    N1 = PopupMenu2->addAction(QString::fromUtf8("检查更新"));
    N1->setObjectName(QStringLiteral("N1"));
    // AddNoTrayActions sets NoTrayQuit, so it must run before the last two lines, which move that
    // action to the end after the items appended later.
    AddNoTrayActions();
    AddTitleHistoryItem();
    AddSleepMenu();
    AddNotificationsItem();
    // "退出" stays the last item.
    PopupMenu2->removeAction(NoTrayQuit);
    PopupMenu2->addAction(NoTrayQuit);
}

// The tray icon takes the window's current icon, so the window icon must be set before this runs.
// Only a Trigger activation restores the window; a double click, middle click or context request
// does nothing here.
void TForm1::CreateTray() {
    CoolTrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    CoolTrayIcon1->setObjectName(QStringLiteral("CoolTrayIcon1"));
    CoolTrayIcon1->setToolTip(QString::fromUtf8("Korvale 网络收音机"));
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    CoolTrayIcon1Click();
            });
    CoolTrayIcon1->show();
}

// The skin is always drawn into a fixed 390 by 584 rectangle from the top-left corner, scaled to
// fit whatever the picture's own size is. It does not follow the widget's size.
void TForm1::FormPaint(QPainter& painter) {
    const QPixmap& picture = background_.Get();
    if (picture.isNull()) {
        // Without its skin picture the window still paints its body colour.
        painter.fillRect(rect(), QColor(40, 42, 46));
        return;
    }
    painter.drawPixmap(QRect(0, 0, 390, 584), picture);
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    FormPaint(painter);
}

// The press point is stored for FormMouseMove and FormClick. A press on the menu area alternates:
// the first opens the menu and sets MenuAreaToggle, the second only clears the flag, and the third
// opens the menu again.
void TForm1::FormMouseDown(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
    auto& s = state_;
    s.MouseDownX = x;
    s.MouseDownY = y;
    if (TitleButtonAt(x, y) != TitleArea::Menu)
        return;
    if (s.MenuAreaToggle) {
        s.MenuAreaToggle = false;
        return;
    }
    s.MenuAreaToggle = true;
    ShowNoTrayActions();
    // Placed from the window itself: Wayland does not tell a window where it is.
    PopupMenu2->popup(mapToGlobal(QPoint(260, 26)));
}

// The offset is taken from the stored press point. For example, with a press at (50, 10) and the
// cursor now at (53, 14), the window moves by (3, 4), which brings the cursor back to (50, 10) in
// window coordinates. A drag needs the left button alone with no modifiers.
void TForm1::FormMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x,
                           int y) {
    const int downX = state_.MouseDownX;
    const int downY = state_.MouseDownY;
    if (!StartsDrag(downX, downY))
        return;
    if (buttons != Qt::LeftButton || modifiers != Qt::NoModifier)
        return;
    if (StartSystemMove())
        return;
    move(pos() + QPoint(x - downX, y - downY));
}

// The area is chosen by where the press happened, not the release. A press on Hide followed by a
// release elsewhere inside the window still hides it.
void TForm1::FormClick() {
    switch (TitleButtonAt(state_.MouseDownX, state_.MouseDownY)) {
        case TitleArea::Hide:
            HideOrMinimise();
            break;
        case TitleArea::Close:
            close();
            break;
        default:
            break;
    }
}

void TForm1::mousePressEvent(QMouseEvent* event) {
    pressOnSurface_ = true;
    const QPoint at = event->position().toPoint();
    FormMouseDown(event->button(), event->buttons(), event->modifiers(), at.x(), at.y());
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    FormMouseMove(event->buttons(), event->modifiers(), at.x(), at.y());
}

void TForm1::mouseReleaseEvent(QMouseEvent* event) {
    // A click is a left press and release on the window's own surface.
    const bool click = pressOnSurface_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared on every release, so that a second release with no press in between is not taken for
    // a click.
    pressOnSurface_ = false;
    if (click)
        FormClick();
}

// This also runs for a window that is already visible; it ends shown, raised and active.
void TForm1::CoolTrayIcon1Click() {
    hide();
    show();
    raise();
    activateWindow();
}

void TForm1::Image2MouseDown() {
    // A failure to start the browser is not reported to the listener.
    if (!QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProductWebAddress))))
        LogWarning(std::string("No browser opened ") + kProductWebAddress);
}

void TForm1::changeEvent(QEvent* event) {
    // Minimised from the task bar: hide into the tray, where there is one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && HasTray()) {
        // The minimised flag is cleared before hiding so that a later show() brings the window
        // back in its normal state. Without a tray the window stays minimised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        hide();
    }
    QWidget::changeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The press on the banner is consumed by returning true, so the label itself never sees it.
    // All other events go through as usual.
    if (watched == Image2 && event->type() == QEvent::MouseButtonPress) {
        Image2MouseDown();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvale
