#pragma once

#include <QLabel>

namespace korvale {

// The volume bar's picture as a control: it keeps the volume it shows, takes
// the keyboard focus, and asks for a new volume on the arrow keys, PageUp,
// PageDown, Home and End, or from a screen reader. Whoever owns the player
// decides, and shows the outcome with ShowVolume.
class VolumeBarLabel final : public QLabel {
    Q_OBJECT

  public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 100;
    static constexpr int kStep = 5;
    static constexpr int kPageStep = 10;

    explicit VolumeBarLabel(QWidget* parent);

    int Volume() const { return volume_; }
    // Paints `volume` and tells screen readers when it changed.
    void ShowVolume(int volume);
    // A wish for `volume`, clamped to the bar's scale.
    void RequestVolume(int volume);

  signals:
    void volumeRequested(int volume);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int volume_ = 0;
};

}  // namespace korvale
