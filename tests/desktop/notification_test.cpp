// Desktop notifications over a private session bus, with a small notification
// server of the test's own on it: the real window behind them, a clock the
// test moves.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "data_files.h"
#include "main_window.h"
#include "notification_pacer.h"
#include "notifier.h"
#include "play_window_fixture.h"
#include "session.h"
#include "window_remote.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using Clock = NotificationPacer::Clock;

// What the server was asked to show.
struct Shown {
    QString app;
    // replacesId is what the caller sent and id is what the server answered; the two are equal
    // when an earlier notification was replaced.
    std::uint32_t replacesId = 0;
    QString summary;
    QString body;
    QVariantMap hints;
    std::uint32_t id = 0;
};

// The desktop's notification server, as far as the program uses it.
class NotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    // Every Notify call, in order; tests read how many there were and the last entry.
    std::vector<Shown> shown;
    // The notifier is expected to escape markup only when body-markup is listed here.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};

  public slots:
    QStringList GetCapabilities() { return capabilities; }
    // Arguments follow the Notify method of the desktop notification specification: app, replaced
    // id, icon, summary, body, actions, hints and timeout; icon, actions and timeout are not
    // recorded.
    uint Notify(const QString& app, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        // As servers do: a replaced notification keeps its id.
        const std::uint32_t id = replacesId != 0 ? replacesId : ++lastId_;
        // lastId_ starts at 0 and is incremented first, so new ids start at 1, and 0 in replacesId
        // marks a new notification.
        shown.push_back({app, replacesId, summary, body, hints, id});
        return id;
    }
    // Accepts CloseNotification calls and ignores them.
    void CloseNotification(uint) {}

  private:
    std::uint32_t lastId_ = 0;
};

// A player whose song title the test sets; it plays whatever it is given.
class TitledPlayer final : public MediaPlayer {
  public:
    void SetURL(const std::string& url) override { url_ = url; }
    std::string URL() const override { return url_; }
    void Play() override { state_ = wmppsPlaying; }
    void Stop() override { state_ = wmppsStopped; }
    int PlayState() const override { return state_; }
    void SetVolume(int v) override { volume_ = v; }
    int Volume() const override { return volume_; }
    void SetMute(bool m) override { mute_ = m; }
    bool Mute() const override { return mute_; }
    // Returns the title that Announce sets, which the window reads as the station's current song.
    std::string NowPlaying() const override { return title; }

    std::string title;

  private:
    std::string url_;
    int state_ = wmppsReady;
    int volume_ = 100;
    bool mute_ = false;
};

// Runs its own notification server on a separate named connection, writes two stations and the
// first station's logo, then opens the window wired to the notifier with a clock the tests move by
// hand.
class Notifications : public test::PlayWindowTest {
  protected:
    void SetUp() override {
        test::PlayWindowTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "run under dbus-run-session: a private session bus is needed";
        ASSERT_TRUE(serverBus.registerObject(QLatin1String(Notifier::kPath), &server,
                                             QDBusConnection::ExportAllSlots));
        // The object is registered before the service name is taken, so the name never answers
        // without the object behind it.
        ASSERT_TRUE(serverBus.registerService(QLatin1String(Notifier::kService)));
        WriteLists({{"100001", "中国之声", "http://127.0.0.1:9/one"},
                    {"100002", "经济之声", "http://127.0.0.1:9/two"}},
                   {{"100001", "中国之声", "http://127.0.0.1:9/one"},
                    {"100002", "经济之声", "http://127.0.0.1:9/two"}});
        data.Write("100001.gif", "GIF89a");  // the first station's logo, fetched earlier
        Open();
    }
    void TearDown() override {
        // The window and notifier close before the server gives up its name; disconnecting the
        // named connection lets the next test connect afresh.
        Close();
        serverBus.unregisterService(QLatin1String(Notifier::kService));
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
    }

    void Open() {
        form = Create(&player);
        // The clock lambda captures this, so the notifier reads the current value of now every
        // time it asks.
        remote = WireDesktopRemote(*form, QDBusConnection::sessionBus(), [this] { return now; });
        ASSERT_NE(remote.notifier, nullptr);
        Sync();  // the server's capabilities are known from here
    }
    void Close() {
        remote.Release();
        // Close runs both from tests and from TearDown, so form may already be null here.
        if (form)
            form->close();
        form.reset();
    }

    // A round trip to the server on the notifier's own connection: whatever
    // the notifier sent before has reached the server once it returns.
    void Sync() {
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            QLatin1String(Notifier::kService), QLatin1String(Notifier::kPath),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(ask);
        ASSERT_TRUE(test::WaitUntil([&] { return pending.isFinished(); }));
    }

    // The station's title changes, and the window shows it.
    void Announce(const std::string& title) {
        player.title = title;
        // Polls until the window shows the player's new title; only after that can the notifier
        // see the change.
        ASSERT_TRUE(test::WaitUntil([&] { return form->NowPlayingTitle().toStdString() == title; }))
            << title;
    }
    // Waits for at least count, so an extra notification does not turn the wait into a failure.
    bool AwaitShown(std::size_t count) {
        return test::WaitUntil([&] { return server.shown.size() >= count; });
    }
    // The menu item is found by its object name; a null result fails the expectation and is still
    // returned for the caller's ASSERT.
    QAction* SwitchItem() const {
        auto* item = form->findChild<QAction*>(QStringLiteral("NotifyItem"));
        EXPECT_NE(item, nullptr);
        return item;
    }
    // The URL an image-path hint should hold for a station whose logo file lies in the data
    // folder.
    QString LogoUrl(const char* id) const {
        return QUrl::fromLocalFile(QString::fromStdString(LogoFilePath(session.DataDir, id)))
            .toString();
    }

    NotificationServer server;
    QDBusConnection serverBus = QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, QStringLiteral("notification-server"));
    TitledPlayer player;
    // Moved forward only by the tests; the notifier reads it through the lambda passed in Open.
    Clock::time_point now = Clock::time_point() + 1h;
    std::unique_ptr<TForm1> form;
    RemoteWiring remote;
};

TEST_F(Notifications, ATitleWhileHiddenIsShownWithStationAndLogoButNotWhileTheWindowIsSeen) {
    // This click is asserted to start playing.
    form->RzShapeButton1Click();
    ASSERT_TRUE(form->state().IsPlaying);
    Announce("周杰伦 - 稻香");
    form->RzShapeButton4Click();  // another station, in view
    ASSERT_EQ(form->StationName(), QString::fromUtf8("经济之声"));
    form->RzShapeButton3Click();
    Sync();
    // Nothing is sent while the window is visible; the streamed message, with front(), is built
    // only when the expectation fails.
    EXPECT_TRUE(server.shown.empty()) << server.shown.front().summary.toStdString();

    form->hide();
    // A minute later the ten-second gap is long past, so the next title is sent at once.
    now += 1min;
    Announce("林俊杰 - 江南");
    ASSERT_TRUE(AwaitShown(1));
    const Shown first = server.shown.front();
    EXPECT_EQ(first.app, QStringLiteral("Korvale"));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, QString::fromUtf8("中国之声"));
    EXPECT_EQ(first.body, QString::fromUtf8("林俊杰 - 江南"));
    // image-path is the file URL of the logo written in SetUp.
    EXPECT_EQ(first.hints.value(QStringLiteral("image-path")).toString(), LogoUrl("100001"));

    // A station change while hidden, with the title the new station sends;
    // a station without a logo of its own shows the default one.
    // The window still shows the station before's title a moment after the
    // change: that title is not the new station's.
    now += 1min;
    form->RzShapeButton4Click();
    ASSERT_TRUE(AwaitShown(2));
    const Shown second = server.shown.back();
    EXPECT_EQ(second.summary, QString::fromUtf8("经济之声"));
    EXPECT_EQ(second.body, QString());
    EXPECT_EQ(second.replacesId, first.id);  // in place of the one before
    // The default logo comes from session.AppDir, not from the data folder where station logos are
    // kept.
    EXPECT_EQ(
        second.hints.value(QStringLiteral("image-path")).toString(),
        QUrl::fromLocalFile(QString::fromStdString(session.AppDir + "default.gif")).toString());

    // A minimised window is not seen either; markup is escaped for a server that reads it.
    form->showMinimized();
    now += 1min;
    Announce("Tom & Jerry <Live>");
    ASSERT_TRUE(AwaitShown(3));
    // Because the server listed body-markup, &, < and > arrive as entities.
    EXPECT_EQ(server.shown.back().body, QStringLiteral("Tom &amp; Jerry &lt;Live&gt;"));

    // A stop is no news.
    now += 1min;
    form->RzShapeButton1Click();
    ASSERT_FALSE(form->state().IsPlaying);
    Sync();
    EXPECT_EQ(server.shown.size(), 3u);
}

// The first title is sent at once; titles 3 s and 6 s later are held, and ShowDue at 10 s sends
// only the latest, Third, in place of the first.
TEST_F(Notifications, AtMostOneInTenSecondsAndTheLatestTitleWins) {
    form->RzShapeButton1Click();
    form->hide();
    Announce("First");
    ASSERT_TRUE(AwaitShown(1));

    now += 3s;
    Announce("Second");
    now += 3s;
    Announce("Third");
    remote.notifier->ShowDue();  // not yet due
    Sync();
    EXPECT_EQ(server.shown.size(), 1u);

    now += 4s;  // ten seconds after the first
    remote.notifier->ShowDue();
    ASSERT_TRUE(AwaitShown(2));
    EXPECT_EQ(server.shown.back().body, QStringLiteral("Third"));
    EXPECT_EQ(server.shown.back().replacesId, server.shown.front().id);

    // A title held while the listener brings the window back is not shown:
    // they saw it.
    now += 1s;
    // Fourth is held, coming 1 s after the last one sent; the window is shown before it is due, so
    // ShowDue at 21 s finds nothing to send.
    Announce("Fourth");
    form->show();
    now += 10s;
    remote.notifier->ShowDue();
    Sync();
    EXPECT_EQ(server.shown.size(), 2u);

    // Ten seconds after the last, a change shows at once.
    form->hide();
    now += 10s;
    Announce("Fifth");
    ASSERT_TRUE(AwaitShown(3));
    EXPECT_EQ(server.shown.back().body, QStringLiteral("Fifth"));
}

TEST_F(Notifications, AClickOnOursBringsTheWindowBack) {
    form->RzShapeButton1Click();
    form->hide();
    Announce("First");
    ASSERT_TRUE(AwaitShown(1));
    const std::uint32_t ours = server.shown.back().id;
    // Waits until the notifier has the server's answer, so it knows the id that ActionInvoked has
    // to match.
    ASSERT_TRUE(test::WaitUntil([&] { return remote.notifier->LastId() == ours; }));
    const auto click = [&](std::uint32_t id, const char* action) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QLatin1String(Notifier::kPath), QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("ActionInvoked"));
        // ActionInvoked carries the notification id and the action key.
        signal << id << QString::fromLatin1(action);
        // Sent on the server's own connection, as a real server would emit it.
        serverBus.send(signal);
        Sync();  // the server's signal is ahead of its answer
    };
    click(ours + 1, "default");  // another program's
    click(ours, "other");
    // Neither another program's id nor a non-default action on ours brought the window back.
    EXPECT_FALSE(form->isVisible());
    click(ours, "default");
    EXPECT_TRUE(test::WaitUntil([&] { return form->isVisible(); }));
}

TEST_F(Notifications, TheMenuSwitchTurnsThemOffAndIsRememberedAfterARestart) {
    QAction* item = SwitchItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());  // on at the first start
    EXPECT_EQ(item->text(), QString::fromUtf8("桌面通知"));

    item->trigger();
    EXPECT_FALSE(form->NotificationsOn());
    // Turning the switch off is written at once to settings.txt in the data folder as notify=0,
    // which the restart below reads back.
    EXPECT_NE(data.Read("settings.txt").find("notify=0"), std::string::npos);
    form->RzShapeButton1Click();
    form->hide();
    Announce("Not told");
    Sync();
    EXPECT_TRUE(server.shown.empty());

    // Close and Open rebuild the window and its wiring on the same data folder, which is the
    // restart.
    Close();
    Open();
    EXPECT_FALSE(SwitchItem()->isChecked());
    EXPECT_FALSE(form->NotificationsOn());
    SwitchItem()->trigger();
    EXPECT_TRUE(form->NotificationsOn());
    form->RzShapeButton1Click();
    form->hide();
    now += 1min;
    Announce("Told");
    ASSERT_TRUE(AwaitShown(1));
    EXPECT_EQ(server.shown.back().body, QStringLiteral("Told"));

    Close();
    Open();
    EXPECT_TRUE(SwitchItem()->isChecked());
}

// Source answers as a hidden window with notifications on, so only the missing bus keeps Start
// from making a notifier; it must return null rather than fail.
TEST(NotificationsWithoutABus, NoNotifierAndTheWindowRunsAsBefore) {
    class Source final : public NotificationSource {
      public:
        RemoteState State() const override { return {}; }
        bool WindowHidden() const override { return true; }
        bool NotificationsOn() const override { return true; }
        void Raise() override {}
    } source;
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/korvale-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    EXPECT_EQ(Notifier::Start(source, none), nullptr);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

// Builds a playing state; tests change single fields afterwards for the stop and volume cases.
RemoteState Playing(const char* id, const char* station, const char* song) {
    RemoteState state;
    state.playing = true;
    state.stationId = id;
    state.title = station;
    state.song = song;
    return state;
}

// News, while playing, is a new station id, a station name arriving, or a new non-empty song; a
// song ending, a stop, a volume change and an empty id are not news, and a default-built seen
// state counts as nothing seen yet.
TEST(NotificationNews, IsANewStationOrANewTitleWhilePlaying) {
    struct Case {
        const char* what;
        RemoteState seen;
        RemoteState now;
        bool news;
    };
    RemoteState stopped = Playing("1", "中国之声", "A");
    stopped.playing = false;
    RemoteState louder = Playing("1", "中国之声", "A");
    louder.volume = 80;
    const Case cases[] = {
        {"nothing changed", Playing("1", "中国之声", "A"), Playing("1", "中国之声", "A"), false},
        {"a new title", Playing("1", "中国之声", "A"), Playing("1", "中国之声", "B"), true},
        {"a title that ends", Playing("1", "中国之声", "A"), Playing("1", "中国之声", ""), false},
        {"another station", Playing("1", "中国之声", ""), Playing("2", "经济之声", ""), true},
        {"the name arrives", Playing("1", "", ""), Playing("1", "中国之声", ""), true},
        {"a stop", Playing("1", "中国之声", "A"), stopped, false},
        {"the volume", Playing("1", "中国之声", "A"), louder, false},
        {"nothing to show", Playing("1", "中国之声", ""), Playing("", "", ""), false},
        {"the first title after a start", RemoteState{}, Playing("1", "中国之声", "A"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNotificationNews(c.seen, c.now), c.news) << c.what;
}

// After a station change, a song equal to the one seen before is left out, because it is the old
// station's title; a different song or a first start keeps it.
TEST(NotificationSong, LeavesOutTheTitleTheStationBeforeAnnounced) {
    struct Case {
        const char* what;
        RemoteState seen;
        RemoteState now;
        const char* song;
    };
    const Case cases[] = {
        {"a new title", Playing("1", "中国之声", "A"), Playing("1", "中国之声", "B"), "B"},
        {"the old station's title under the new name", Playing("1", "中国之声", "A"),
         Playing("2", "经济之声", "A"), ""},
        {"the new station's own title", Playing("1", "中国之声", "A"),
         Playing("2", "经济之声", "B"), "B"},
        {"the first start", RemoteState{}, Playing("1", "中国之声", "A"), "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotificationSong(c.seen, c.now), c.song) << c.what;
}

// Only &, < and > are escaped, quotes and apostrophes are not, and an existing entity is escaped
// again, so &amp; becomes &amp;amp;.
TEST(NotificationBody, EscapesMarkupOnlyForServersThatReadIt) {
    struct Case {
        const char* song;
        bool markup;
        const char* body;
    };
    const Case cases[] = {
        {"周杰伦 - 稻香", true, "周杰伦 - 稻香"},
        {"Tom & Jerry <b>", true, "Tom &amp; Jerry &lt;b&gt;"},
        {"Tom & Jerry <b>", false, "Tom & Jerry <b>"},
        {"&amp;", true, "&amp;amp;"},
        {"Don't \"Stop\"", true, "Don't \"Stop\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotificationBody(c.song, c.markup), c.body) << c.song;
}

// Trace: the change at 0 s goes at once and is marked shown; one at 1 s is held with DueAt 10 s;
// one at 12 s is still Held, not ShowNow, until Shown is called; Shown at 12 s clears the due
// time; a change at 21 s is held and Drop discards it; one at 22 s, ten seconds after 12 s, goes
// at once, so a gap of exactly ten seconds is enough.
TEST(NotificationPacer, OnePerGapTheRestHeldUntilItIsUp) {
    NotificationPacer pacer;
    const Clock::time_point start = Clock::time_point() + 1h;
    using Offer = NotificationPacer::Offer;
    EXPECT_EQ(pacer.Change(start), Offer::ShowNow);  // the first goes at once
    pacer.Shown(start);
    EXPECT_FALSE(pacer.DueAt());
    EXPECT_EQ(pacer.Change(start + 1s), Offer::Held);
    EXPECT_EQ(pacer.Change(start + 12s), Offer::Held);  // still held: it goes when shown
    EXPECT_EQ(pacer.DueAt(), start + 10s);
    pacer.Shown(start + 12s);
    EXPECT_FALSE(pacer.DueAt());
    EXPECT_EQ(pacer.Change(start + 21s), Offer::Held);
    pacer.Drop();
    EXPECT_FALSE(pacer.DueAt());
    EXPECT_EQ(pacer.Change(start + 22s), Offer::ShowNow);  // exactly ten seconds on
}

}  // namespace
}  // namespace korvale

#include "notification_test.moc"
