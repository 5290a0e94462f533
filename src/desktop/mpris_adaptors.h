/*
 * Declares the Qt D-Bus adaptors that export the MPRIS root and player interfaces on the service's
 * object. Qt builds each interface from the class's Q_CLASSINFO name, its Q_PROPERTY list and its
 * public slots. Each adaptor keeps a reference to the MprisService it serves. Fixed answers stand
 * for what a station cannot do: no track list, no seeking, a rate held at 1 and a position of 0.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace korvale {

class MprisService;

// org.mpris.MediaPlayer2: the program itself.
class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

  public:
    MprisRootAdaptor(QObject* object, MprisService& service);

    QString Identity() const;
    QString DesktopEntry() const;
    // Both hold because Raise and Quit are forwarded to the target unconditionally.
    bool CanRaise() const { return true; }
    bool CanQuit() const { return true; }
    bool HasTrackList() const { return false; }
    // Empty lists, in keeping with OpenUri ignoring whatever it is given.
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

  public slots:
    void Raise();
    void Quit();

  private:
    MprisService& service_;
};

// org.mpris.MediaPlayer2.Player: the stream. A station has no position, so
// there is no seeking, and pausing stops.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanControl)
    Q_PROPERTY(bool CanGoPrevious READ CanControl)
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

  public:
    MprisPlayerAdaptor(QObject* object, MprisService& service);

    QString PlaybackStatus() const;
    // Also read for MinimumRate and MaximumRate, so all three are 1.0, and SetRate drops any
    // write.
    double Rate() const { return 1.0; }
    void SetRate(double) {}
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const { return 0; }
    bool CanSeek() const { return false; }
    // One flag answers CanGoNext, CanGoPrevious, CanPlay, CanPause and CanControl alike.
    bool CanControl() const;

  public slots:
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    // Accepted and ignored, since a station has no position to move to.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    void OpenUri(const QString&) {}

  private:
    // A reference: the service must outlive the adaptor. This holds because the adaptor is a child
    // object of the service.
    MprisService& service_;
};

}  // namespace korvale
