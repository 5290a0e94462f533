#pragma once

#include <initializer_list>

#include <QObject>

#include "wheel_notches.h"

namespace korvale {

class TForm1;

// Turns the window's volume by the wheel turned over any of `sources` (the
// volume bar and its frame, the tray icon where the tray passes the wheel on).
// A child of the window.
class VolumeWheel final : public QObject {
  public:
    VolumeWheel(TForm1& form, std::initializer_list<QObject*> sources);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TForm1& form_;
    WheelNotches notches_;
};

}  // namespace korvale
