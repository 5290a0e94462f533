#pragma once

#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "media_remote.h"

namespace korvale {

// The program's MPRIS2 player on a D-Bus session bus, so that media keys and
// the desktop's sound menu control it. It drives `target` and reads its state;
// whoever owns the target calls StateChanged() after every change, and the
// service tells the bus what changed (PropertiesChanged).
class MprisService final : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kBusName = "org.mpris.MediaPlayer2.korvale";

    // Registers on `bus` under kBusName, or, when another program of ours holds
    // it (another data folder), under kBusName + ".instance<pid>". Null when
    // the bus is not there or refuses: the program then runs without it.
    [[nodiscard]] static std::unique_ptr<MprisService> Start(RemoteTarget& target,
                                                             QDBusConnection bus);
    ~MprisService() override;

    [[nodiscard]] QString BusName() const { return busName_; }
    void StateChanged();

    // For the adaptors.
    RemoteTarget& Target() { return target_; }
    [[nodiscard]] const RemoteState& State() const { return state_; }
    // Runs a remote's command after its reply has gone, so a message box the
    // command opens cannot hold the caller.
    void Later(std::function<void(RemoteTarget&)> command);

  private:
    MprisService(RemoteTarget& target, QDBusConnection bus);

    RemoteTarget& target_;
    QDBusConnection bus_;
    QString busName_;
    RemoteState state_;
};

}  // namespace korvale
