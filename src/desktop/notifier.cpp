/*
 * Shows desktop notifications through the freedesktop notification service on D-Bus while the
 * window is hidden. StateChanged compares the source's state with the last one seen. It then lets
 * the pacer choose between showing now and arming the due timer. Show builds a notice that
 * SendWaiting sends. Only one Notify call is out at a time: a newer notice replaces any that
 * waits, and each call passes the id the server returned last, so the server replaces the earlier
 * notification. Clicks arrive as ActionInvoked signals and raise the window when they name the
 * last notice's default action.
 */
#include "notifier.h"

#include <algorithm>
#include <utility>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include "log.h"

namespace korvale {
namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
// What a click on the notification itself does, in the server's terms.
constexpr const char* kDefaultAction = "default";
// The server's own default: the listener's desktop decides how long it stays.
constexpr qint32 kServerDefaultTimeout = -1;

// Every call goes to the same service, path and interface; only the method differs.
QDBusMessage CallOf(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(Notifier::kService),
                                          QLatin1String(Notifier::kPath), QLatin1String(kInterface),
                                          QLatin1String(method));
}

}  // namespace

Notifier::Notifier(NotificationSource& source, QDBusConnection bus,
                   std::function<Clock::time_point()> clock)
    : source_(source), bus_(std::move(bus)), clock_(std::move(clock)), seen_(source.State()) {
    due_ = new QTimer(this);
    due_->setSingleShot(true);
    connect(due_, &QTimer::timeout, this, [this] { ShowDue(); });
}

Notifier::~Notifier() {
    // Undoes the connect made in Start, so the bus no longer calls a slot on a destroyed object.
    bus_.disconnect(QString(), QLatin1String(kPath), QLatin1String(kInterface),
                    QStringLiteral("ActionInvoked"), this, SLOT(ActionInvoked(uint, QString)));
}

void Notifier::ActionInvoked(uint id, const QString& action) {
    // Id 0 matches nothing, since no reply has given an id yet. A click on an older notice carries
    // an id that is no longer lastId_, so it is ignored.
    if (id != 0 && id == lastId_ && action == QLatin1String(kDefaultAction))
        source_.Raise();
}

std::unique_ptr<Notifier> Notifier::Start(NotificationSource& source, QDBusConnection bus,
                                          std::function<Clock::time_point()> clock) {
    if (!bus.isConnected()) {
        LogInfo("No session bus: no desktop notifications");
        return nullptr;
    }
    std::unique_ptr<Notifier> notifier(new Notifier(source, bus, std::move(clock)));
    // Ours or not, every notification's click comes this way; ActionInvoked picks ours.
    bus.connect(QString(), QLatin1String(kPath), QLatin1String(kInterface),
                QStringLiteral("ActionInvoked"), notifier.get(),
                SLOT(ActionInvoked(uint, QString)));
    notifier->AskCapabilities();
    return notifier;
}

Notifier::Clock::time_point Notifier::Now() const {
    // An injected clock lets tests drive the pacing with chosen times; without one, steady_clock
    // is used.
    return clock_ ? clock_() : Clock::now();
}

void Notifier::AskCapabilities() {
    // Asked once, without waiting: until the answer comes, bodies go plain.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(CallOf("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isValid())
                    serverReadsMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
                call->deleteLater();
            });
}

void Notifier::StateChanged() {
    const RemoteState now = source_.State();
    // While the window shows, seen_ follows it, so once it is hidden only later changes count as
    // news.
    if (!source_.WindowHidden() || !source_.NotificationsOn()) {
        // The window shows it, or the listener does not want to be told.
        seen_ = now;
        pacer_.Drop();
        due_->stop();
        return;
    }
    if (!IsNotificationNews(seen_, now))
        return;
    const Clock::time_point time = Now();
    // A held change arms the timer for the pacer's due time, and ShowDue reads the state afresh
    // then.
    if (pacer_.Change(time) == NotificationPacer::Offer::ShowNow)
        Show(now, time);
    else
        ArmDueTimer(time);
}

void Notifier::ShowDue() {
    const auto due = pacer_.DueAt();
    if (!due)
        return;
    const Clock::time_point time = Now();
    // A timer that fires before the due time re-arms for the rest rather than showing early.
    if (time < *due) {
        ArmDueTimer(time);
        return;
    }
    // The held change is taken now. If nothing below is news, nothing is shown and the pacer holds
    // nothing.
    pacer_.Drop();
    // The latest state, as it is now: a title that came while this waited wins.
    const RemoteState now = source_.State();
    if (!source_.WindowHidden() || !source_.NotificationsOn()) {
        seen_ = now;
        return;
    }
    // What changed while held may add up to no news, such as a song that went back to the one
    // seen.
    if (IsNotificationNews(seen_, now))
        Show(now, time);
}

void Notifier::ArmDueTimer(Clock::time_point now) {
    const auto due = pacer_.DueAt();
    if (!due)
        return;
    // ceil rounds up so that the timer never fires before the due time: 2.3 ms left waits 3 ms. A
    // due time already past waits 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
    due_->start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));
}

void Notifier::Show(const RemoteState& state, Clock::time_point now) {
    // The song is chosen against the old seen_, before seen_ becomes this state.
    const std::string song = NotificationSong(seen_, state);
    pacer_.Shown(now);
    seen_ = state;
    Notice notice;
    if (!state.artFile.empty()) {
        notice.hints.insert(QStringLiteral("image-path"),
                            QUrl::fromLocalFile(QString::fromStdString(state.artFile)).toString());
    }
    // desktop-entry lets the server match the notice to the program's desktop file.
    notice.hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("korvale"));
    // A station without a name yet: the song stands alone.
    notice.summary = QString::fromStdString(state.title.empty() ? song : state.title);
    // Without a station name the song is already the summary, so the body stays empty rather than
    // repeat it.
    notice.body = state.title.empty()
                      ? QString()
                      : QString::fromStdString(NotificationBody(song, serverReadsMarkup_));
    // One call at a time: the next must know the id of the one it replaces.
    waiting_ = std::move(notice);
    if (!inFlight_)
        SendWaiting();
}

void Notifier::SendWaiting() {
    if (!waiting_)
        return;
    // The notice is taken out of waiting_ first, so a Show during the call queues a fresh one.
    const Notice notice = *std::exchange(waiting_, std::nullopt);
    QDBusMessage call = CallOf("Notify");
    // Arguments follow Notify's order: application name, id to replace (0 for a new notice), icon,
    // summary, body, actions as key and label pairs, hints and timeout.
    call << QStringLiteral("Korvale") << static_cast<quint32>(lastId_) << QStringLiteral("korvale")
         << notice.summary << notice.body
         << QStringList{QLatin1String(kDefaultAction), QString::fromUtf8("显示窗口")}
         << notice.hints << kServerDefaultTimeout;
    inFlight_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher* pending) {
            const QDBusPendingReply<quint32> reply = *pending;
            if (reply.isValid()) {
                // This id lets the next Notify replace the notification and lets ActionInvoked
                // recognise a click on it.
                lastId_ = reply.value();
            } else if (!serverMissingLogged_) {
                // A desktop without a notification server: nothing to show, once logged.
                serverMissingLogged_ = true;
                LogInfo("Desktop notification not shown: " + reply.error().message().toStdString());
            }
            pending->deleteLater();
            inFlight_ = false;
            // A notice that Show queued while this call was out goes now, carrying the id just
            // learned.
            SendWaiting();
        });
}

}  // namespace korvale
