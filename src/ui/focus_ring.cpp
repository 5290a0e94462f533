/*
 * Draws a ring around the focused control of one window, but only while the keyboard was used
 * last. An application-wide event filter notes whether the latest press was a key or a mouse
 * press; focus changes and those switches both call Follow, which places, masks and shows the ring
 * or hides it.
 */
#include "focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>

#include "palette.h"
#include "window_accessibility.h"

namespace korvale {

FocusRing::FocusRing(QWidget* window) : QWidget(window), window_(window) {
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    KeepOffAccessibilityTree(*this);
    hide();
    // Key and mouse presses anywhere decide whether the ring is wanted;
    // focus moves decide where.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { Follow(); });
}

FocusRing::~FocusRing() {
    // The filter was installed on the whole application, so it must be removed before the ring
    // goes.
    qApp->removeEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_)
        return false;
    const bool keyboard = type == QEvent::KeyPress;
    // Follow runs again only when the kind of input switches, not on every press.
    if (keyboard != keyboardInUse_) {
        keyboardInUse_ = keyboard;
        Follow();
    }
    // The ring only watches; no event is swallowed.
    return false;
}

void FocusRing::Follow() {
    QWidget* focused = QApplication::focusWidget();
    // The window itself, a control of another window or a hidden one gets no ring.
    const bool wanted = keyboardInUse_ && focused && focused != window_ &&
                        focused->window() == window_ && focused->isVisible();
    if (!wanted) {
        target_ = nullptr;
        hide();
        return;
    }
    target_ = focused;
    // The ring lies kGap away from the control on every side and is kWidth thick.
    const int outset = kGap + kWidth;
    const QRect around(focused->mapTo(window_, QPoint(0, 0)), focused->size());
    const QRect ring = around.adjusted(-outset, -outset, outset, outset);
    setGeometry(ring);
    // Only the ring's band is ours: the control inside keeps every pixel.
    const QRect inner = rect().adjusted(kWidth, kWidth, -kWidth, -kWidth);
    setMask(QRegion(rect()).subtracted(QRegion(inner)));
    show();
    raise();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(palette::kAccent, kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const qreal half = kWidth / 2.0;
    // The pen is centred on the rectangle, so moving in by half its width keeps the whole stroke
    // inside the masked band.
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

}  // namespace korvale
