/*
 * Turns a RemoteState into the MPRIS PlaybackStatus string and Metadata map. The adaptors send
 * these on reads, and the service sends them in its change signal. TrackIdFor gives each station
 * its own D-Bus object path.
 */
#include "mpris_metadata.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <QUrl>

namespace korvale {

QString TrackIdFor(const std::string& stationId) {
    if (stationId.empty())
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    // An object path element takes letters, digits and underscores only;
    // anything else is spelt as its code so two ids never share a path.
    QString path = QStringLiteral("/org/korvale/station/s");
    for (unsigned char c : stationId) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Only ASCII letters and digits pass. An underscore is escaped too, as _5f, so a literal
        // underscore can never look like the start of an escape.
        if (plain)
            path += QLatin1Char(static_cast<char>(c));
        else
            path += QStringLiteral("_%1").arg(static_cast<int>(c), 2, 16, QLatin1Char('0'));
    }
    return path;
}

QVariantMap MetadataFor(const RemoteState& state) {
    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(TrackIdFor(state.stationId))));
    const QString station = QString::fromStdString(state.title);
    const QString song = QString::fromStdString(state.song);
    if (!song.isEmpty()) {
        // dash > 0 requires text before the separator. "Band - Tune" gives artist "Band" and title
        // "Tune". " - Tune" has its separator at 0, so the whole song is the title.
        const qsizetype dash = song.indexOf(QLatin1String(" - "));
        const QString artist = dash > 0 ? song.left(dash).trimmed() : QString();
        const QString name = dash > 0 ? song.mid(dash + 3).trimmed() : song;
        // A song ending in the separator, such as "Band - ", trims to an empty name, so the whole
        // song is kept as the title.
        metadata.insert(QStringLiteral("xesam:title"), name.isEmpty() ? song : name);
        if (!artist.isEmpty())
            metadata.insert(QStringLiteral("xesam:artist"), QStringList{artist});
        if (!station.isEmpty())
            metadata.insert(QStringLiteral("xesam:album"), station);
    } else if (!station.isEmpty()) {
        metadata.insert(QStringLiteral("xesam:title"), station);
    }
    if (!state.artFile.empty())
        metadata.insert(QStringLiteral("mpris:artUrl"),
                        QUrl::fromLocalFile(QString::fromStdString(state.artFile)).toString());
    return metadata;
}

QString PlaybackStatusFor(const RemoteState& state) {
    return state.playing ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

}  // namespace korvale
