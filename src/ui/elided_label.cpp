/*
 * Keeps a label's full text apart from what it shows and cuts it again to fit whenever the text,
 * the size, the font or the style changes.
 */
#include "elided_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace korvale {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
}

void ElidedLabel::SetFullText(const QString& text) {
    // An unchanged text skips the tooltip, the accessible name and a new cut.
    if (text == fullText_)
        return;
    fullText_ = text;
    setToolTip(text);
    setAccessibleName(text);
    Elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A style sheet or a new font changes what fits.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Elide();
}

void ElidedLabel::Elide() {
    // contentsRect leaves out the margins, so the cut text fits inside them.
    const int room = contentsRect().width();
    setText(fontMetrics().elidedText(fullText_, Qt::ElideRight, room));
}

}  // namespace korvale
