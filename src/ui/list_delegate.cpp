/*
 * Paints each list row by hand. DecideRowLook, fed with the state callback's current
 * ListPaintState and the row's selection and focus, chooses fill, icon, text colour and separator;
 * the delegate then draws the band, the icon strip, an optional right-aligned play time, the
 * elided name and the bottom separator line. The row height is pinned to kListRowHeight whatever
 * the base size hint says.
 */
#include "list_delegate.h"

#include <QPainter>
#include <QWidget>

#include "table_model.h"

namespace korvale {

ListDelegate::ListDelegate(ListGrid grid, std::shared_ptr<ListIcons> icons, StateSource state,
                           QObject* parent)
    : QStyledItemDelegate(parent),
      grid_(grid),
      icons_(std::move(icons)),
      state_(std::move(state)) {}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The grid's keyboard focus; the station grid shows its selection only with it.
    const bool focused = option.widget != nullptr && option.widget->hasFocus();
    // Without a state source the default state is used: category None and no rows.
    const RowLook look =
        DecideRowLook(grid_, state_ ? state_() : ListPaintState{}, selected, focused);

    const QRect row = option.rect;
    // The last pixel line of the row is its separator; the band stops above it.
    const QRect body = row.adjusted(0, 0, 0, -1);
    // save and restore keep this row's pen and font from reaching the next row painted.
    painter->save();
    painter->fillRect(body, look.fill);

    if (look.icon != RowIcon::None && icons_) {
        SkinPicture& picture = look.icon == RowIcon::Selected ? icons_->selected : icons_->normal;
        // A null pixmap, from a missing or unreadable file, leaves the strip in the fill colour.
        const QPixmap& icon = picture.Get();
        if (!icon.isNull())
            painter->drawPixmap(QRect(body.left(), body.top(), kListIconWidth, body.height()),
                                icon);
    }

    QFont font = option.font;
    font.setPixelSize(13);
    painter->setFont(font);
    // A station that could not be reached at its last attempt is dimmed,
    // selected or not.
    const bool unreachable = index.data(kStationUnreachableRole).toBool();
    // Unreachable wins: such a name stays dimmed even on the selection band.
    painter->setPen(unreachable         ? kListTextDimmed
                    : look.selectedText ? option.palette.color(QPalette::HighlightedText)
                                        : kListText);
    // The text starts past the icon strip even when no icon is drawn, so names line up.
    QRect textRect = body.adjusted(kListIconWidth + 2, 0, -2, 0);
    // The time a recent station was played, right-aligned; the name gives way.
    const QString played = index.data(kPlayedRole).toString();
    if (!played.isEmpty()) {
        const QPen namePen = painter->pen();
        painter->setPen(kListTextDimmed);
        painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, played);
        painter->setPen(namePen);
        // Example: a time 40 pixels wide on a text area of 200 leaves the name 154 (200 − 40 − 6).
        textRect.setRight(textRect.right() - painter->fontMetrics().horizontalAdvance(played) - 6);
    }
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, textRect.width()));

    painter->setPen(look.separator);
    // row.bottom() is the pixel line the band left out.
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter->restore();
}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kListRowHeight);
    return size;
}

}  // namespace korvale
