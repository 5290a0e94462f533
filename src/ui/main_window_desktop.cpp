// The window on desktops that differ from the one it was drawn for: Wayland,
// where only the window system may move a window, and desktops without a tray,
// where hiding would leave no way back.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

#include "main_window.h"

namespace korvale {

bool TForm1::HasTray() const {
    // Without a way to ask, the tray is taken as there, as the window was made for.
    return !parts_.trayAvailable || parts_.trayAvailable();
}

void TForm1::HideOrMinimise() {
    if (HasTray())
        hide();
    else
        showMinimized();
}

void TForm1::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool TForm1::StartSystemMove() {
    // X11 window managers and Wayland compositors take the drag over; the
    // offscreen platform has no window system and the window moves itself.
    QWindow* window = windowHandle();
    if (window && window->startSystemMove())
        return true;
    // Wayland ignores a window moving itself: a drag it refused stays put.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TForm1::AddNoTrayActions() {
    // What the tray's menu offers and the window's buttons do not.
    PopupMenu2->addSeparator()->setObjectName(QStringLiteral("NoTraySeparator"));
    NoTrayPlay = PopupMenu2->addAction(QString::fromUtf8("播放"));
    NoTrayPlay->setObjectName(QStringLiteral("NoTrayPlay"));
    NoTrayPrevious = PopupMenu2->addAction(QString::fromUtf8("上一个"));
    NoTrayPrevious->setObjectName(QStringLiteral("NoTrayPrevious"));
    NoTrayNext = PopupMenu2->addAction(QString::fromUtf8("下一个"));
    NoTrayNext->setObjectName(QStringLiteral("NoTrayNext"));
    NoTrayQuit = PopupMenu2->addAction(QString::fromUtf8("退出"));
    NoTrayQuit->setObjectName(QStringLiteral("NoTrayQuit"));
    connect(NoTrayPlay, &QAction::triggered, this, [this] { RzShapeButton1Click(); });
    connect(NoTrayPrevious, &QAction::triggered, this, [this] { RzShapeButton3Click(); });
    connect(NoTrayNext, &QAction::triggered, this, [this] { RzShapeButton4Click(); });
    connect(NoTrayQuit, &QAction::triggered, this, [this] { close(); });
    ShowNoTrayActions();
}

void TForm1::ShowNoTrayActions() {
    const bool shown = !HasTray();
    for (QAction* action : PopupMenu2->actions())
        if (action->objectName().startsWith(QLatin1String("NoTray")))
            action->setVisible(shown);
    NoTrayPlay->setText(QString::fromUtf8(state_.IsPlaying ? "停止" : "播放"));
}

}  // namespace korvale
