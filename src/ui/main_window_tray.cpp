// The tray icon's menu, tooltip and wheel.
#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "main_window.h"
#include "tray_texts.h"
#include "volume_wheel.h"

namespace korvale {
namespace {

QAction* AddItem(QMenu* menu, const char* name, const QString& text) {
    QAction* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

}  // namespace

void TForm1::CreateTrayMenu() {
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    QAction* play = AddItem(TrayMenu, "TrayPlay", TrayPlayText(false));
    QAction* previous = AddItem(TrayMenu, "TrayPrevious", QString::fromUtf8("上一个"));
    QAction* next = AddItem(TrayMenu, "TrayNext", QString::fromUtf8("下一个"));
    QAction* shown = AddItem(TrayMenu, "TrayShow", TrayShowText(true));
    TrayMenu->addSeparator();
    QAction* check = AddItem(TrayMenu, "TrayCheckUpdates", QString::fromUtf8("检查更新"));
    TrayMenu->addSeparator();
    QAction* quit = AddItem(TrayMenu, "TrayQuit", QString::fromUtf8("退出"));

    connect(play, &QAction::triggered, this, [this] { RzShapeButton1Click(); });
    connect(previous, &QAction::triggered, this, [this] { RzShapeButton3Click(); });
    connect(next, &QAction::triggered, this, [this] { RzShapeButton4Click(); });
    connect(shown, &QAction::triggered, this, [this] { ToggleShown(); });
    connect(check, &QAction::triggered, this, [this] { N1Click(); });
    connect(quit, &QAction::triggered, this, [this] { close(); });
    // The items that change with the state are named when the menu opens.
    connect(TrayMenu, &QMenu::aboutToShow, this, [this, play, shown] {
        play->setText(TrayPlayText(state_.IsPlaying));
        shown->setText(TrayShowText(isVisible()));
    });
    CoolTrayIcon1->setContextMenu(TrayMenu);
    // Where the tray hands the icon's wheel on (the X11 tray does), it turns
    // the volume as the wheel over the volume bar does.
    new VolumeWheel(*this, {CoolTrayIcon1});  // a child of the window
}

void TForm1::UpdateTrayToolTip() {
    QString text = TrayToolTipText(StationName(), NowPlayingTitle(), StatusText());
    if (const QString sleep = SleepToolTipLine(); !sleep.isEmpty())
        text += QLatin1Char('\n') + sleep;
    if (CoolTrayIcon1->toolTip() != text)
        CoolTrayIcon1->setToolTip(text);
}

void TForm1::ToggleShown() {
    if (isVisible())
        hide();
    else
        CoolTrayIcon1Click();
}

}  // namespace korvale
