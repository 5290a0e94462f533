#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

namespace korvale {

// A child widget under the name the program and its tests know it by, at its
// place in `parent`. Owned by `parent`.
template <class W>
W* MakeNamed(QWidget* parent, const char* name, QRect place) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(place);
    return widget;
}

}  // namespace korvale
