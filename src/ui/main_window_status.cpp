// The status line and the elapsed clock (`Timer1`: every 300 ms, and once
// per clock second while a station plays), and the playback monitor's view of
// the window.
#include <memory>
#include <string>

#include <QCheckBox>
#include <QImage>
#include <QLCDNumber>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QTime>
#include <QTimer>

#include "elapsed_clock.h"
#include "main_window.h"
#include "media_player.h"
#include "playback_monitor.h"
#include "session.h"
#include "status_text.h"
#include "ui_relay.h"
#include "window_accessibility.h"

namespace korvale {
namespace {

// The monitor's calls come from its own thread; each becomes a queued call
// on the user-interface thread.
class WindowPlayMonitorView final : public PlayMonitorView {
  public:
    explicit WindowPlayMonitorView(std::shared_ptr<UiRelay> relay) : relay_(std::move(relay)) {}

    void ShowTrace(const std::string& text) override {
        // The trace changes only with the request or the player's state; an
        // unchanged one is not sent again, so an idle monitor does not wake
        // the window ten times a second.
        if (text == lastTrace_)
            return;
        lastTrace_ = text;
        relay_->ShowTrace(TraceLine::PlayMonitor, text);
    }

    void ShowReconnecting(const std::string& url, bool reconnecting) override {
        relay_->ShowPlayReconnecting(url, reconnecting);
    }

    void ShowAttempt(const AttemptReport& report) override { relay_->ShowPlayAttempt(report); }

  private:
    std::shared_ptr<UiRelay> relay_;
    std::string lastTrace_;  // the monitor's thread only
};

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

std::shared_ptr<PlayMonitorView> TForm1::MakePlayMonitorView(std::shared_ptr<UiRelay> relay) {
    return std::make_shared<WindowPlayMonitorView>(std::move(relay));
}

void TForm1::Timer1Timer() {
    auto& s = session();
    ShowNowPlaying();
    if (ShowAttemptStatus()) {
        Label2->resize(100, Label2->height());
        PaceStatusTimer(kStatusTickMs);
        return;
    }
    const int playState = player() ? player()->PlayState() : static_cast<int>(wmppsReady);
    const bool reconnecting =
        !playReconnectingUrl_.empty() && playReconnectingUrl_ == s.CurrentUrl.Get();
    StatusStep step = StatusForState(playState, reconnecting);
    // Playing in silence is not playing, for the listener.
    if (playState == wmppsPlaying && player()->AudioOutputFailed())
        step.text = std::string(kStatusNoAudioOutput);
    ClockReading elapsed;
    int nextTick = kStatusTickMs;
    if (!step.resetClock) {
        const double now = TimeOfDayFraction(QTime::currentTime().msecsSinceStartOfDay());
        elapsed = ElapsedBetween(state_.PlayStartTime, now);
        // While a station plays only the clock moves, once a second; a change
        // of the player's state comes at once through the monitor's trace.
        if (playState == wmppsPlaying)
            nextTick = MillisecondsToNextClockSecond(state_.PlayStartTime, now) + kClockTickLateMs;
    }
    ShowClock(ClockText(elapsed));
    if (step.text)
        ShowStatusLine(Text(*step.text));
    Label2->resize(100, Label2->height());
    PaceStatusTimer(nextTick);
}

void TForm1::PaceStatusTimer(int milliseconds) {
    if (!Timer1->isActive() ||
        (milliseconds == Timer1->interval() && milliseconds == kStatusTickMs))
        return;
    Timer1->start(milliseconds);
}

bool TForm1::ShowAttemptStatus() {
    // A report about a station the listener has since left is stale.
    if (!playAttempt_ || !state_.IsPlaying || playAttempt_->url != session().CurrentUrl.Get())
        return false;
    switch (playAttempt_->kind) {
        case AttemptReport::Kind::Playing:
            return false;
        case AttemptReport::Kind::Connecting:
            ShowStatusLine(Text(kStatusConnecting));
            break;
        case AttemptReport::Kind::Retrying:
            ShowStatusLine(Text(RetryCountdownText(playAttempt_->seconds)));
            break;
        case AttemptReport::Kind::Offline:
            ShowStatusLine(Text(kStatusOffline));
            break;
    }
    // The clock counts listening time: it holds until audio starts.
    ShowClock(ClockText({}));
    return true;
}

void TForm1::ShowPlayAttempt(const AttemptReport& report) {
    if (!state_.IsPlaying || report.url != session().CurrentUrl.Get())
        return;
    const bool audioStarts = report.kind == AttemptReport::Kind::Playing &&
                             (!playAttempt_ || playAttempt_->kind != AttemptReport::Kind::Playing);
    playAttempt_ = std::make_shared<const AttemptReport>(report);
    if (audioStarts)
        state_.PlayStartTime = TimeOfDayFraction(QTime::currentTime().msecsSinceStartOfDay());
    // The countdown moves once a second; the timer's next tick would be late.
    if (Timer1->isActive())
        Timer1Timer();
}

void TForm1::ShowStatusLine(const QString& text) {
    if (Label2->text() == text)
        return;
    Label2->setText(text);
    emit listenerStateChanged();
}

void TForm1::ShowClock(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    const QString name = ClockAccessibleName(shown);
    // The timer ticks three times a second and the clock moves once: only a
    // change is painted. The digits are painted; screen readers read the name.
    if (VrClock1->accessibleName() == name)
        return;
    VrClock1->display(shown);
    VrClock1->setAccessibleName(name);
}

void TForm1::ShowPlayReconnecting(const std::string& url, bool reconnecting) {
    auto& s = session();
    if (!reconnecting) {
        if (url == playReconnectingUrl_)
            playReconnectingUrl_.clear();
        return;
    }
    // A notice about a station the listener has since left or stopped is stale.
    if (!state_.IsPlaying || url != s.CurrentUrl.Get())
        return;
    playReconnectingUrl_ = url;
    ShowStatusLine(Text(kStatusConnecting));
}

void TForm1::ShowLogo(const QImage& picture) {
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image7->show();
    emit listenerStateChanged();  // the station's own logo is there now
}

void TForm1::ShowStationName(const QString& name) {
    Label4->setText(name);
    emit listenerStateChanged();
}

void TForm1::ShowStatus(const QString& text) {
    ShowStatusLine(text);
}

void TForm1::ShowTrace(TraceLine line, const QString& text) {
    // The monitor's trace moves with the player's state: the status line
    // follows it now rather than at the clock's next second.
    if (line == TraceLine::PlayMonitor && Timer1->isActive())
        Timer1Timer();
    if (!CheckBox1->isChecked())
        return;
    QLabel* label = line == TraceLine::PlayMonitor ? Label6 : Label7;
    label->setText(text);
}

void TForm1::CheckBox1Click() {
    const QString checking = QString::fromUtf8("正在检测");
    for (QLabel* label : {Label6, Label7, Label8, Label9})
        label->setText(checking);
}

}  // namespace korvale
