/*
 * Puts the program's MPRIS player on the session bus. Start registers one object carrying both
 * adaptors and takes a bus name. StateChanged compares the target's new state with a cached copy
 * and sends one PropertiesChanged signal for the player interface. Later defers remote commands to
 * the event loop. The adaptors answer property reads from that cache, so their answers are only as
 * fresh as the last StateChanged call.
 */
#include "mpris_service.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "log.h"
#include "mpris_adaptors.h"
#include "mpris_metadata.h"

namespace korvale {
namespace {

constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// The player's properties that differ between `before` and `now`.
QVariantMap ChangedPlayerProperties(const RemoteState& before, const RemoteState& now) {
    QVariantMap changed;
    if (before.playing != now.playing)
        changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatusFor(now));
    // Metadata goes out as a whole map when the station id, its name or its art file differs.
    if (before.stationId != now.stationId || before.title != now.title ||
        before.artFile != now.artFile)
        changed.insert(QStringLiteral("Metadata"), MetadataFor(now));
    // The state's 0–100 volume becomes 0.0–1.0 on the bus: 35 is sent as 0.35.
    if (before.volume != now.volume)
        changed.insert(QStringLiteral("Volume"), now.volume / 100.0);
    if (before.canControl != now.canControl) {
        // All five capability properties read the same flag in the adaptor, so they change
        // together.
        for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl"})
            changed.insert(QString::fromLatin1(name), now.canControl);
    }
    return changed;
}

}  // namespace

// The cache starts from the target's current state, so the first StateChanged reports only what
// differs from it.
MprisService::MprisService(RemoteTarget& target, QDBusConnection bus)
    : target_(target), bus_(std::move(bus)), state_(target.State()) {}

MprisService::~MprisService() {
    // This also runs when Start gives up, so an object registered before a failed name request is
    // taken off the bus again.
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    if (!busName_.isEmpty())
        bus_.unregisterService(busName_);
}

std::unique_ptr<MprisService> MprisService::Start(RemoteTarget& target, QDBusConnection bus) {
    if (!bus.isConnected()) {
        LogInfo("No session bus: media keys and the sound menu do not reach the player");
        return nullptr;
    }
    std::unique_ptr<MprisService> service(new MprisService(target, bus));
    new MprisRootAdaptor(service.get(), *service);    // owned by the service
    new MprisPlayerAdaptor(service.get(), *service);  // owned by the service
    // ExportAdaptors publishes the interfaces of both adaptors, the service's children, at the one
    // object path.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), service.get(),
                            QDBusConnection::ExportAdaptors)) {
        LogWarning("MPRIS object not registered: " + bus.lastError().message().toStdString());
        return nullptr;
    }
    const QString name = QString::fromLatin1(kBusName);
    // For example, pid 4242 gives org.mpris.MediaPlayer2.korvale.instance4242. The plain name is
    // tried first.
    const QString own = name + QStringLiteral(".instance") + QString::number(::getpid());
    for (const QString& candidate : {name, own}) {
        if (bus.registerService(candidate)) {
            service->busName_ = candidate;
            LogInfo("MPRIS player on the session bus as " + candidate.toStdString());
            return service;
        }
    }
    // Both names were refused. Returning null destroys the service, whose destructor unregisters
    // the object.
    LogWarning("MPRIS bus name not taken: " + bus.lastError().message().toStdString());
    return nullptr;
}

void MprisService::StateChanged() {
    RemoteState now = target_.State();
    const QVariantMap changed = ChangedPlayerProperties(state_, now);
    // The cache is replaced even when nothing went to the bus, so fields never compared, such as
    // song, stay current for property reads.
    state_ = std::move(now);
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // PropertiesChanged takes the interface name, the changed values and a list of invalidated
    // names. That list is left empty because every change carries its value.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    bus_.send(signal);
}

void MprisService::Later(std::function<void(RemoteTarget&)> command) {
    // A zero-delay single shot runs from the event loop after the D-Bus call has returned. With
    // this object as context, a command still queued when the service is destroyed never runs.
    QTimer::singleShot(0, this, [this, command = std::move(command)] { command(target_); });
}

}  // namespace korvale
