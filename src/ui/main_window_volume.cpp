// Volume and mute: the painted volume bar `Image6`, its frame `Image5` and the
// mute button `RzShapeButton7`.
#include <algorithm>

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>

#include "main_window.h"
#include "media_player.h"
#include "session.h"
#include "volume_bar.h"

namespace korvale {
namespace {

// The frame lies 3 pixels left of the bar (and 2 above it; the bar uses x
// only); frame columns 3 to 103 stand for bar positions 0 to 100.
constexpr int kFrameDx = 3;
bool OverBarColumns(int frameX) {
    return frameX > 2 && frameX < 104;
}

// Hands the bar's and the frame's presses, moves and releases to the window's
// handlers with the pointer's position within that label.
class VolumeMouse final : public QObject {
  public:
    // `bar` is `Image6`, `frame` `Image5`.
    VolumeMouse(TForm1& form, QLabel* bar, QLabel* frame)
        : QObject(&form), form_(form), bar_(bar), frame_(frame) {
        bar_->installEventFilter(this);
        frame_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (watched == bar_) {
            if (type == QEvent::MouseButtonPress)
                form_.volDown(at.x());
            else if (type == QEvent::MouseMove)
                form_.Image6MouseMove(at.x());
            else
                form_.Image6MouseUp();
            return true;
        }
        if (watched == frame_) {
            if (type == QEvent::MouseButtonPress)
                form_.Image5MouseDown(at.x(), at.y());
            else if (type == QEvent::MouseMove)
                form_.Image5MouseMove(at.x(), at.y());
            else
                form_.Image5MouseUp();
            return true;
        }
        return false;
    }

  private:
    TForm1& form_;
    QLabel* bar_;
    QLabel* frame_;
};

}  // namespace

void TForm1::InstallVolumeMouse() {
    new VolumeMouse(*this, Image6, Image5);  // a child of the window
}

void TForm1::volDown(int x) {
    if (state_.Muted || !player())
        return;
    // A drag may carry the pointer beyond the bar; the volume stays on its scale.
    const int volume = std::clamp(x, 0, kVolumeBarWidth);
    player()->SetVolume(volume);
    DrawVolumeBar(volume);
    state_.VolumeDragging = true;
    RememberListenerSettings();
}

void TForm1::Image6MouseMove(int x) {
    if (!state_.Muted && state_.VolumeDragging)
        volDown(x);
}

void TForm1::Image6MouseUp() {
    if (!state_.Muted)
        state_.VolumeDragging = false;
}

void TForm1::Image5MouseDown(int x, int /*y*/) {
    if (OverBarColumns(x))
        volDown(x - kFrameDx);
}

void TForm1::Image5MouseMove(int x, int /*y*/) {
    if (OverBarColumns(x))
        Image6MouseMove(x - kFrameDx);
}

void TForm1::Image5MouseUp() {
    Image6MouseUp();
}

void TForm1::RzShapeButton7Click() {
    auto& s = state_;
    MediaPlayer* wmp01 = player();
    if (!wmp01)
        return;
    // Decided by the player's volume, not by `Muted`: a bar dragged to 0
    // counts as muted, and the next press restores the saved volume.
    const int volume = wmp01->Volume();
    const bool mute = volume != 0;
    if (mute) {
        s.Muted = true;
        s.SavedVolume = volume;
        wmp01->SetVolume(0);
    } else {
        s.Muted = false;
        wmp01->SetVolume(s.SavedVolume);
    }
    ShowMuteFace(mute);
    DrawVolumeBar(wmp01->Volume());
    RememberListenerSettings();
}

void TForm1::ShowMuteFace(bool muted) {
    RzShapeButton7->setIcon(QIcon(QPixmap(AppFile(muted ? "vol2.kor" : "vol1.kor"))));
    RzShapeButton7->setAccessibleName(QString::fromUtf8(muted ? "取消静音" : "静音"));
}

}  // namespace korvale
