// What the listener finds again and reaches without the mouse on the bar: the
// remembered volume and mute, the wheel over the volume bar, Enter in the
// search box.
#include <algorithm>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "data_files.h"
#include "listener_settings.h"
#include "log.h"
#include "main_window.h"
#include "media_player.h"
#include "session.h"
#include "volume_wheel.h"
#include "wheel_notches.h"

namespace korvale {
namespace {

// A drag or a wheel writes the file once, this long after its last step.
constexpr int kSettingsSaveDelayMs = 1000;

}  // namespace

void TForm1::ConnectListenerControls() {
    // Enter in the search box searches, as the search button does.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { RzShapeButton6Click(); });
    new VolumeWheel(*this, {Image6, Image5});  // a child of the window
    settingsSave_ = new QTimer(this);
    settingsSave_->setSingleShot(true);
    settingsSave_->setInterval(kSettingsSaveDelayMs);
    connect(settingsSave_, &QTimer::timeout, this, [this] { SaveListenerSettings(); });
    CreateTrayMenu();
    connect(this, &TForm1::listenerStateChanged, this, [this] { UpdateTrayToolTip(); });
}

int TForm1::ListenerVolume() const {
    if (state_.Muted)
        return state_.SavedVolume;
    // A sleep fade turns the player down, not the listener's setting.
    if (sleepVolume_)
        return *sleepVolume_;
    return player() ? player()->Volume() : 0;
}

void TForm1::SetListenerVolume(int volume) {
    if (!player())
        return;
    volume = std::clamp(volume, 0, 100);
    // A volume set during a fade is the one to fade from.
    if (sleepVolume_)
        sleepVolume_ = volume;
    if (state_.Muted) {
        state_.Muted = false;
        ShowMuteFace(false);
    }
    player()->SetVolume(volume);
    DrawVolumeBar(volume);
    RememberListenerSettings();
}

void TForm1::WheelVolume(int notches) {
    if (state_.Muted || !player())
        return;
    SetListenerVolume(player()->Volume() + notches * kVolumeWheelStep);
}

QString TForm1::StationName() const {
    return Label4->text();
}

QString TForm1::StatusText() const {
    return Label2->text();
}

void TForm1::RestoreListenerSettings() {
    const ListenerSettings settings =
        ReadListenerSettings(FileIn(session().DataDir, kSettingsFile));
    state_.Muted = settings.muted;
    notificationsOn_ = settings.notifications;
    if (NotifyItem)
        NotifyItem->setChecked(settings.notifications);
    if (settings.muted)
        state_.SavedVolume = settings.volume;
    const int heard = settings.muted ? 0 : settings.volume;
    if (player())
        player()->SetVolume(heard);
    ShowMuteFace(settings.muted);
    DrawVolumeBar(heard);
}

void TForm1::RememberListenerSettings() {
    if (settingsSave_)
        settingsSave_->start();
    emit listenerStateChanged();
}

void TForm1::SaveListenerSettings() {
    if (settingsSave_)
        settingsSave_->stop();
    const auto file = FileIn(session().DataDir, kSettingsFile);
    ListenerSettings settings{ListenerVolume(), state_.Muted, notificationsOn_};
    if (!player()) {
        // Without a player there is no volume to take: the one kept stays,
        // and the switches are still remembered.
        settings = ReadListenerSettings(file);
        settings.notifications = notificationsOn_;
    }
    // The listener only finds the old volume at the next start: logged, not shown.
    if (const Status written = WriteListenerSettings(file, settings); !written)
        LogWarning("Volume not remembered: " + written.message());
}

}  // namespace korvale
