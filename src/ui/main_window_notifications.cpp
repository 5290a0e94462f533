// The switch for desktop notifications: "桌面通知" in the title menu. The
// notifications themselves are the desktop's business; the window only says
// whether the listener wants them.
#include <QAction>
#include <QMenu>

#include "log.h"
#include "main_window.h"

namespace korvale {

void TForm1::AddNotificationsItem() {
    NotifyItem = PopupMenu2->addAction(QString::fromUtf8("桌面通知"));
    NotifyItem->setObjectName(QStringLiteral("NotifyItem"));
    NotifyItem->setCheckable(true);
    NotifyItem->setChecked(notificationsOn_);
    connect(NotifyItem, &QAction::triggered, this, [this](bool on) { SetNotificationsOn(on); });
}

void TForm1::SetNotificationsOn(bool on) {
    NotifyItem->setChecked(on);
    if (on == notificationsOn_)
        return;
    notificationsOn_ = on;
    LogInfo(on ? "Desktop notifications on" : "Desktop notifications off");
    // A menu click is one change: written at once, not after a pause.
    SaveListenerSettings();
}

}  // namespace korvale
