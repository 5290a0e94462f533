/*
 * An event filter that swallows wheel events on its sources and passes whole notches to the
 * window's volume.
 */
#include "volume_wheel.h"

#include <QWheelEvent>

#include "main_window.h"

namespace korvale {

VolumeWheel::VolumeWheel(TForm1& form, std::initializer_list<QObject*> sources)
    : QObject(&form), form_(form) {
    for (QObject* source : sources)
        source->installEventFilter(this);
}

bool VolumeWheel::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::Wheel)
        return false;
    // Only the vertical delta counts. Partial notches stay in `notches_` for the next event, and
    // the event is consumed even when no notch is completed.
    const int notches = notches_.Take(static_cast<QWheelEvent*>(event)->angleDelta().y());
    if (notches != 0)
        form_.WheelVolume(notches);
    return true;
}

}  // namespace korvale
