#pragma once

#include <QString>
#include <QVariantMap>

#include "media_remote.h"

namespace korvale {

// The D-Bus object path that names a station's track: stable for a station,
// and the "no track" path before any station.
[[nodiscard]] QString TrackIdFor(const std::string& stationId);

// The player's Metadata: `mpris:trackid`, `xesam:title` and `mpris:artUrl`.
// While the station announces a song, the title is the song, the artist the
// part before " - " where there is one, and the album the station.
[[nodiscard]] QVariantMap MetadataFor(const RemoteState& state);

// "Playing" or "Stopped": a stream has no pause.
[[nodiscard]] QString PlaybackStatusFor(const RemoteState& state);

}  // namespace korvale
