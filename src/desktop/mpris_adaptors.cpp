/*
 * Implements the two MPRIS D-Bus interfaces on top of MprisService. Property reads answer from the
 * service's cached RemoteState. Every command is queued through Later, so it reaches the target
 * after the D-Bus reply has gone. Volume maps the state's 0–100 scale to the bus's 0.0–1.0 scale
 * and back.
 */
#include "mpris_adaptors.h"

#include <algorithm>
#include <cmath>

#include "mpris_metadata.h"
#include "mpris_service.h"

namespace korvale {

MprisRootAdaptor::MprisRootAdaptor(QObject* object, MprisService& service)
    : QDBusAbstractAdaptor(object), service_(service) {}

QString MprisRootAdaptor::Identity() const {
    return QStringLiteral("Korvale");
}

QString MprisRootAdaptor::DesktopEntry() const {
    return QStringLiteral("korvale");
}

void MprisRootAdaptor::Raise() {
    service_.Later([](RemoteTarget& target) { target.Raise(); });
}

void MprisRootAdaptor::Quit() {
    service_.Later([](RemoteTarget& target) { target.Quit(); });
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, MprisService& service)
    : QDBusAbstractAdaptor(object), service_(service) {}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return PlaybackStatusFor(service_.State());
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
    return MetadataFor(service_.State());
}

// A state volume of 50 reads as 0.5 on the bus.
double MprisPlayerAdaptor::Volume() const {
    return service_.State().volume / 100.0;
}

void MprisPlayerAdaptor::SetVolume(double volume) {
    // NaN and infinities are dropped and change nothing.
    if (!std::isfinite(volume))
        return;
    // Clamped to 0–1, then rounded to the nearest level: 0.456 gives 45.6 and so 46, 1.7 gives 100
    // and -0.2 gives 0.
    const int level = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
    service_.Later([level](RemoteTarget& target) { target.SetVolume(level); });
}

bool MprisPlayerAdaptor::CanControl() const {
    return service_.State().canControl;
}

void MprisPlayerAdaptor::PlayPause() {
    service_.Later([](RemoteTarget& target) { target.PlayPause(); });
}

void MprisPlayerAdaptor::Play() {
    service_.Later([](RemoteTarget& target) { target.Play(); });
}

void MprisPlayerAdaptor::Pause() {
    // Maps to the target's Stop, in line with PlaybackStatusFor, which never reports Paused.
    service_.Later([](RemoteTarget& target) { target.Stop(); });
}

void MprisPlayerAdaptor::Stop() {
    service_.Later([](RemoteTarget& target) { target.Stop(); });
}

void MprisPlayerAdaptor::Next() {
    service_.Later([](RemoteTarget& target) { target.Next(); });
}

void MprisPlayerAdaptor::Previous() {
    service_.Later([](RemoteTarget& target) { target.Previous(); });
}

}  // namespace korvale
