// The MPRIS2 player driven over a private session bus, as media keys and the
// desktop's sound menu drive it: the real window behind it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include "main_window.h"
#include "mpris_metadata.h"
#include "mpris_service.h"
#include "play_window_fixture.h"
#include "session.h"
#include "window_remote.h"
#include "window_test_parts.h"

namespace korvale {
namespace {

// The object path and interface names that the MPRIS2 specification and the standard D-Bus
// properties interface fix.
constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Keeps every PropertiesChanged the player sends.
class ChangeRecorder final : public QObject {
    Q_OBJECT

  public:
    // Filled by Record through the client connection; AwaitChange reads it and then clears it.
    std::vector<QVariantMap> changes;

  public slots:
    void Record(const QString& interface, const QVariantMap& changed, const QStringList&) {
        // Only changes to the Player interface are kept; those for the root interface and the list
        // of invalidated names are dropped.
        if (interface == QLatin1String(kPlayer))
            changes.push_back(changed);
    }
};

// A value read through Properties.Get arrives wrapped in a QDBusVariant; this unwraps one level
// and returns any other value unchanged.
QVariant Plain(const QVariant& value) {
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

// Metadata is a dictionary of strings to variants that may still be in D-Bus wire form as a
// QDBusArgument; that is streamed into a QVariantMap, and any other value goes through toMap.
QVariantMap AsMap(const QVariant& value) {
    const QVariant plain = Plain(value);
    if (plain.canConvert<QDBusArgument>()) {
        QVariantMap map;
        plain.value<QDBusArgument>() >> map;
        return map;
    }
    return plain.toMap();
}

// Starts the real window with a recording player on two stations and publishes its MPRIS service
// on the session bus; tests talk to it over a second connection, mpris-client, so every call
// passes through the bus daemon.
class Mpris : public test::PlayWindowTest {
  protected:
    void SetUp() override {
        test::PlayWindowTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "run under dbus-run-session: a private session bus is needed";
        // Both lists hold the same two stations in the same order; Play starts 100001 and Next
        // moves on to 100002.
        WriteLists({{"100001", "中国之声", "http://127.0.0.1:9/one"},
                    {"100002", "经济之声", "http://127.0.0.1:9/two"}},
                   {{"100001", "中国之声", "http://127.0.0.1:9/one"},
                    {"100002", "经济之声", "http://127.0.0.1:9/two"}});
        form = Create(&player);
        // The wiring returned here owns the MPRIS service; its mpris member must be set, or none
        // of the tests can run.
        remote = WireDesktopRemote(*form, QDBusConnection::sessionBus());
        ASSERT_NE(remote.mpris, nullptr);
        // Subscribes the recorder to PropertiesChanged sent by the service's bus name on kPath.
        ASSERT_TRUE(client.connect(Service(), kPath, kProperties, "PropertiesChanged", &recorder,
                                   SLOT(Record(QString, QVariantMap, QStringList))));
    }
    // The wiring goes first, then the window; disconnecting mpris-client by name lets the next
    // test's fixture open a fresh connection under the same name.
    void TearDown() override {
        remote.Release();
        form.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client"));
    }

    // BusName can carry an instance suffix when the plain name is taken, so calls are addressed to
    // whatever name the service actually holds.
    QString Service() const { return remote.mpris->BusName(); }

    // One call from another connection, through the bus daemon; the window's
    // events are handled while the answer is awaited.
    QDBusMessage Call(const char* interface, const char* method, const QVariantList& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            Service(), QLatin1String(kPath), QLatin1String(interface), QLatin1String(method));
        message.setArguments(args);
        // pending.reply() then carries either the answer or the error, which Get checks by the
        // reply's type.
        QDBusPendingCall pending = client.asyncCall(message);
        EXPECT_TRUE(test::WaitUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    QVariant Get(const char* interface, const char* name) {
        const QDBusMessage reply =
            Call(kProperties, "Get", {QLatin1String(interface), QLatin1String(name)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // An answer with no arguments gives an invalid QVariant; otherwise the first argument is
        // unwrapped from its QDBusVariant.
        return reply.arguments().isEmpty() ? QVariant() : Plain(reply.arguments().first());
    }
    // Waits for a PropertiesChanged that carries `name`, and gives its value.
    QVariant AwaitChange(const char* name) {
        QVariant value;
        // Each poll scans every recorded change, so the last one carrying the name wins; clearing
        // the list afterwards makes the next AwaitChange wait for a new signal.
        const bool seen = test::WaitUntil([&] {
            for (const QVariantMap& change : recorder.changes) {
                if (change.contains(QLatin1String(name)))
                    value = change.value(QLatin1String(name));
            }
            return value.isValid();
        });
        EXPECT_TRUE(seen) << name;
        recorder.changes.clear();
        return Plain(value);
    }

    test::RecordingPlayer player;
    std::unique_ptr<TForm1> form;
    RemoteWiring remote;
    // A separate named connection, so the calls leave the process and come back through the bus
    // daemon; TearDown drops it by the same name.
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-client"));
    ChangeRecorder recorder;
};

// A lone player keeps the plain bus name, advertises every capability and reports Stopped before
// anything plays.
TEST_F(Mpris, TheRootInterfaceNamesTheProgram) {
    EXPECT_EQ(Service(), QStringLiteral("org.mpris.MediaPlayer2.korvale"));
    EXPECT_EQ(Get(kRoot, "Identity").toString(), QStringLiteral("Korvale"));
    EXPECT_EQ(Get(kRoot, "DesktopEntry").toString(), QStringLiteral("korvale"));
    EXPECT_TRUE(Get(kRoot, "CanRaise").toBool());
    EXPECT_TRUE(Get(kRoot, "CanQuit").toBool());
    for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanControl"})
        EXPECT_TRUE(Get(kPlayer, can).toBool()) << can;
    EXPECT_EQ(Get(kPlayer, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
}

TEST_F(Mpris, PlayPauseStartsTheStationAndTheMetadataNamesIt) {
    // The signal is awaited before the window's state is read, so the check sees the state the
    // change was sent for.
    Call(kPlayer, "PlayPause");
    EXPECT_EQ(AwaitChange("PlaybackStatus").toString(), QStringLiteral("Playing"));
    EXPECT_TRUE(form->state().IsPlaying);
    EXPECT_EQ(Get(kPlayer, "PlaybackStatus").toString(), QStringLiteral("Playing"));

    const QVariantMap metadata = AsMap(Get(kPlayer, "Metadata"));
    EXPECT_EQ(metadata.value("xesam:title").toString(), QString::fromUtf8("中国之声"));
    // The expected trackid comes from TrackIdFor with the station's id, the same mapping the
    // metadata is built with.
    EXPECT_EQ(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(),
              TrackIdFor("100001"));
    // The art URL is the file URL of default.gif under session.AppDir.
    EXPECT_EQ(
        metadata.value("mpris:artUrl").toString(),
        QUrl::fromLocalFile(QString::fromStdString(session.AppDir + "default.gif")).toString());

    // Pause stops the stream: a station has nothing to resume from.
    Call(kPlayer, "Pause");
    EXPECT_EQ(AwaitChange("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    EXPECT_FALSE(form->state().IsPlaying);
    Call(kPlayer, "Play");
    EXPECT_EQ(AwaitChange("PlaybackStatus").toString(), QStringLiteral("Playing"));
    Call(kPlayer, "Play");  // already playing: stays so
    Call(kPlayer, "Stop");
    EXPECT_EQ(AwaitChange("PlaybackStatus").toString(), QStringLiteral("Stopped"));
}

TEST_F(Mpris, NextAndPreviousWalkThePlayListAndTellTheNewStation) {
    // Awaiting the Metadata change after Play clears the record, so the change awaited after Next
    // is the one Next caused.
    Call(kPlayer, "Play");
    AwaitChange("Metadata");
    Call(kPlayer, "Next");
    const QVariantMap next = AsMap(AwaitChange("Metadata"));
    EXPECT_EQ(session.CurrentStationId.Get(), "100002");
    EXPECT_EQ(next.value("xesam:title").toString(), QString::fromUtf8("经济之声"));
    EXPECT_EQ(next.value("mpris:trackid").value<QDBusObjectPath>().path(), TrackIdFor("100002"));
    Call(kPlayer, "Previous");
    EXPECT_EQ(AsMap(AwaitChange("Metadata")).value("xesam:title").toString(),
              QString::fromUtf8("中国之声"));
    EXPECT_EQ(session.CurrentStationId.Get(), "100001");
}

TEST_F(Mpris, VolumeIsReadAndSetOnTheWindowsScale) {
    // The bus volume is the player's 0 to 100 volume over 100: setting 0.25 over the bus must
    // leave the player at 25.
    EXPECT_DOUBLE_EQ(Get(kPlayer, "Volume").toDouble(), 0.6);
    // Properties.Set takes its value as a variant, so the number is wrapped in a QDBusVariant.
    const QDBusMessage set = Call(kProperties, "Set",
                                  {QLatin1String(kPlayer), QStringLiteral("Volume"),
                                   QVariant::fromValue(QDBusVariant(0.25))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
    EXPECT_DOUBLE_EQ(AwaitChange("Volume").toDouble(), 0.25);
    EXPECT_EQ(player.Volume(), 25);
    // The window's own changes reach the bus too: the mute button.
    form->RzShapeButton7Click();
    EXPECT_DOUBLE_EQ(AwaitChange("Volume").toDouble(), 0.0);
}

TEST_F(Mpris, RaiseBringsTheHiddenWindowBackAndQuitClosesIt) {
    form->hide();
    Call(kRoot, "Raise");
    EXPECT_TRUE(test::WaitUntil([&] { return form->isVisible(); }));
    bool closed = false;
    // The lambda sets a flag when TForm1 emits closed; WaitUntil polls that flag while events run.
    QObject::connect(form.get(), &TForm1::closed, [&closed] { closed = true; });
    Call(kRoot, "Quit");
    EXPECT_TRUE(test::WaitUntil([&] { return closed; }));
}

// A second program of ours on another data folder shares the bus.
class FixedTarget final : public RemoteTarget {
  public:
    // Every command does nothing and State gives a default RemoteState, which is all a second
    // service needs to start without a window.
    RemoteState State() const override { return {}; }
    void Raise() override {}
    void Quit() override {}
    void PlayPause() override {}
    void Play() override {}
    void Stop() override {}
    void Next() override {}
    void Previous() override {}
    void SetVolume(int) override {}
};

// The window's service already holds org.mpris.MediaPlayer2.korvale, so a second service on its
// own connection must take a name that begins with that name plus .instance.
TEST_F(Mpris, ASecondPlayerOnTheBusTakesAnInstanceName) {
    FixedTarget target;
    {
        auto second = MprisService::Start(
            target, QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                  QStringLiteral("second-player")));
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->BusName().startsWith(
            QStringLiteral("org.mpris.MediaPlayer2.korvale.instance")));
        // The window's player still answers under the plain name.
        EXPECT_EQ(Get(kRoot, "Identity").toString(), QStringLiteral("Korvale"));
    }
    // Disconnected after the scope, so the second service is destroyed before its connection is
    // dropped.
    QDBusConnection::disconnectFromBus(QStringLiteral("second-player"));
}

// A connection to a socket path that does not exist never connects; Start must then return null
// rather than fail, so the window can run without MPRIS.
TEST(MprisWithoutABus, TheWindowRunsAsBefore) {
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/korvale-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    FixedTarget target;
    EXPECT_EQ(MprisService::Start(target, none), nullptr);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

// An empty id maps to the specification's NoTrack path; other ids get an s prefix, and - and _ are
// written as _2d and _5f, so a-b and a_b stay two different paths.
TEST(MprisMetadata, TrackIdsAreStableValidPathsForEveryId) {
    struct Case {
        std::string id;
        QString path;
    };
    const Case cases[] = {
        {"", QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")},
        {"100001", QStringLiteral("/org/korvale/station/s100001")},
        {"a-b", QStringLiteral("/org/korvale/station/sa_2db")},
        {"a_b", QStringLiteral("/org/korvale/station/sa_5fb")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrackIdFor(c.id), c.path) << c.id;
        // QDBusObjectPath empties a string that is not a valid object path, so a non-empty result
        // shows the mapping produced a valid one.
        EXPECT_FALSE(QDBusObjectPath(TrackIdFor(c.id)).path().isEmpty()) << c.id;  // valid
    }
}

// The song splits at its first space-dash-space into artist and title, so A - B - C gives artist A
// and title B - C; a dash without spaces stays in the title; with nothing after the dash the
// artist is set and the title keeps the whole song; the station is the album whenever there is a
// song and the title when there is none.
TEST(MprisMetadata, NamesTheSongTheStationAnnouncesAndKeepsTheStationAsAlbum) {
    struct Case {
        const char* what;
        const char* song;
        const char* title;
        const char* artist;  // none when empty
        const char* album;   // none when empty
    };
    const Case cases[] = {
        {"no song: the station is the title", "", "中国之声", "", ""},
        {"artist and song", "周杰伦 - 稻香", "稻香", "周杰伦", "中国之声"},
        {"a song without artist", "新闻联播", "新闻联播", "", "中国之声"},
        {"only the first dash parts", "A - B - C", "B - C", "A", "中国之声"},
        {"a dash without spaces stays", "Jay-Z", "Jay-Z", "", "中国之声"},
        {"nothing after the dash", "Artist - ", "Artist - ", "Artist", "中国之声"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteState state;
        state.stationId = "100001";
        state.title = "中国之声";
        state.song = c.song;
        const QVariantMap metadata = MetadataFor(state);
        EXPECT_EQ(metadata.value("xesam:title").toString(), QString::fromUtf8(c.title));
        // An empty expected string means the key must be absent, not present with an empty value.
        if (*c.artist)
            EXPECT_EQ(metadata.value("xesam:artist").toStringList(),
                      QStringList{QString::fromUtf8(c.artist)});
        else
            EXPECT_FALSE(metadata.contains("xesam:artist"));
        if (*c.album)
            EXPECT_EQ(metadata.value("xesam:album").toString(), QString::fromUtf8(c.album));
        else
            EXPECT_FALSE(metadata.contains("xesam:album"));
    }
}

}  // namespace
}  // namespace korvale

#include "mpris_test.moc"
