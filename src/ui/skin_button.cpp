/*
 * Clears the focus flag before painting, so focus never alters the button's face.
 */
#include "skin_button.h"

#include <QStyleOptionToolButton>

namespace korvale {

void SkinButton::initStyleOption(QStyleOptionToolButton* option) const {
    QToolButton::initStyleOption(option);
    option->state &= ~QStyle::State_HasFocus;
}

}  // namespace korvale
