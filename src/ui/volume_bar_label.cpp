/*
 * Implements the volume bar control. Keys and screen-reader requests become clamped
 * volumeRequested signals. Only ShowVolume, called by whoever owns the player, changes the value
 * shown.
 */
#include "volume_bar_label.h"

#include <algorithm>
#include <optional>

#include <QAccessible>
#include <QKeyEvent>
#include <QPixmap>

#include "volume_bar.h"

namespace korvale {

VolumeBarLabel::VolumeBarLabel(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void VolumeBarLabel::ShowVolume(int volume) {
    const int shown = std::clamp(volume, kMinimum, kMaximum);
    // The picture is repainted even for an unchanged value; only the accessibility event is
    // skipped then.
    setPixmap(QPixmap::fromImage(PaintVolumeBar(shown)));
    if (shown == volume_)
        return;
    volume_ = shown;
    QAccessibleValueChangeEvent changed(this, volume_);
    QAccessible::updateAccessibility(&changed);
}

void VolumeBarLabel::RequestVolume(int volume) {
    emit volumeRequested(std::clamp(volume, kMinimum, kMaximum));
}

void VolumeBarLabel::keyPressEvent(QKeyEvent* event) {
    std::optional<int> wanted;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            // Steps may leave the scale because RequestVolume clamps them: at 98, Up asks for 103
            // and emits 100.
            wanted = volume_ - kStep;
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            wanted = volume_ + kStep;
            break;
        case Qt::Key_PageDown:
            wanted = volume_ - kPageStep;
            break;
        case Qt::Key_PageUp:
            wanted = volume_ + kPageStep;
            break;
        case Qt::Key_Home:
            wanted = kMinimum;
            break;
        case Qt::Key_End:
            wanted = kMaximum;
            break;
        default:
            break;
    }
    // Keys with a modifier are the window's shortcuts.
    if (!wanted || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QLabel::keyPressEvent(event);
        return;
    }
    RequestVolume(*wanted);
    event->accept();
}

}  // namespace korvale
