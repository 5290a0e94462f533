/*
 * Builds the tray icon's tooltip and the two menu labels whose wording follows playback and window
 * visibility.
 */
#include "tray_texts.h"

namespace korvale {

QString TrayToolTipText(const QString& station, const QString& title, const QString& status) {
    QString text = QString::fromUtf8("Korvale 网络收音机");
    // A blank or whitespace-only station means nothing has been started, so title and status are
    // left out even when they hold text.
    if (station.trimmed().isEmpty())
        return text;
    text += QLatin1Char('\n') + station.trimmed();
    if (!title.trimmed().isEmpty())
        text += QLatin1Char('\n') + title.trimmed();
    if (!status.trimmed().isEmpty())
        text += QLatin1Char('\n') + status.trimmed();
    return text;
}

QString TrayPlayText(bool playing) {
    return QString::fromUtf8(playing ? "停止" : "播放");
}

QString TrayShowText(bool windowShown) {
    return QString::fromUtf8(windowShown ? "隐藏窗口" : "显示窗口");
}

}  // namespace korvale
