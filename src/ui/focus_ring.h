#pragma once

#include <QPointer>
#include <QWidget>

namespace korvale {

// A ring in the skin's accent colour around the control that has the
// keyboard focus in `window`. It appears once the keyboard is used and goes
// at the next mouse press, so a listener who only uses the mouse sees the
// window exactly as before. It lies over the window, takes no input and is
// not read by screen readers.
class FocusRing final : public QWidget {
    Q_OBJECT

  public:
    // Pixels between the control and the ring, and the ring's width.
    static constexpr int kGap = 1;
    static constexpr int kWidth = 2;

    explicit FocusRing(QWidget* window);
    ~FocusRing() override;

    // The control the ring is drawn around; none while it is hidden.
    QWidget* Target() const { return isVisible() ? target_.data() : nullptr; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Follow();

    QWidget* window_;
    QPointer<QWidget> target_;
    bool keyboardInUse_ = false;
};

}  // namespace korvale
