#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "media_remote.h"
#include "notification_pacer.h"
#include "notification_source.h"

class QTimer;

namespace korvale {

// Desktop notifications (org.freedesktop.Notifications) of a new station or
// song title while the window is hidden: the station's name as the summary,
// the title as the body, its logo as the image. At most one per
// NotificationPacer::kGap; each replaces the one before. Whoever owns the
// source calls StateChanged() after every change.
class Notifier final : public QObject {
    Q_OBJECT

  public:
    using Clock = NotificationPacer::Clock;
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

    // Null when the bus is not there: the program then runs without
    // notifications and says nothing. `clock` is the steady clock when empty.
    [[nodiscard]] static std::unique_ptr<Notifier> Start(
        NotificationSource& source, QDBusConnection bus,
        std::function<Clock::time_point()> clock = {});
    ~Notifier() override;

    void StateChanged();
    // Shows the held change once its time has come; the pacing timer calls
    // it, and so may a test that moves its own clock.
    void ShowDue();
    // The server's id of the notification shown last; 0 before any.
    [[nodiscard]] std::uint32_t LastId() const { return lastId_; }

  private slots:
    // The server's news of a click on a notification.
    void ActionInvoked(uint id, const QString& action);

  private:
    Notifier(NotificationSource& source, QDBusConnection bus,
             std::function<Clock::time_point()> clock);
    void AskCapabilities();
    void Show(const RemoteState& state, Clock::time_point now);
    void SendWaiting();
    void ArmDueTimer(Clock::time_point now);
    [[nodiscard]] Clock::time_point Now() const;

    NotificationSource& source_;
    QDBusConnection bus_;
    std::function<Clock::time_point()> clock_;
    NotificationPacer pacer_;
    QTimer* due_ = nullptr;  // a child of this
    // What the listener last saw in the window or was told.
    RemoteState seen_;
    // A notification to send once the call before it has its answer.
    struct Notice {
        QString summary;
        QString body;
        QVariantMap hints;
    };
    std::optional<Notice> waiting_;
    bool inFlight_ = false;
    std::uint32_t lastId_ = 0;
    bool serverReadsMarkup_ = false;
    bool serverMissingLogged_ = false;
};

}  // namespace korvale
