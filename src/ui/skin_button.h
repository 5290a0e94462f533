#pragma once

#include <QToolButton>

namespace korvale {

// A button whose face is the skin's picture, painted the same with or
// without the keyboard focus: the window's focus ring shows the focus.
class SkinButton final : public QToolButton {
    Q_OBJECT

  public:
    using QToolButton::QToolButton;

  protected:
    void initStyleOption(QStyleOptionToolButton* option) const override;
};

}  // namespace korvale
