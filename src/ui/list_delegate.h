#pragma once

#include <functional>
#include <memory>

#include <QStyledItemDelegate>

#include "list_look.h"
#include "skin_picture.h"

namespace korvale {

// The row icons of the station lists, files of the program folder. Each is
// decoded once and again only when its file changes; a missing or unreadable
// file leaves the rows without that icon.
struct ListIcons final {
    ListIcons(QString normalPath, QString selectedPath)
        : normal(std::move(normalPath)), selected(std::move(selectedPath)) {}
    SkinPicture normal;    // "music.kor"
    SkinPicture selected;  // "music1.kor"
};

// Paints the rows of one list grid: fill or selection band, the icon strip,
// the name and the separator line. It only paints: the rows stay items of the
// model, so screen readers read them as they read any list.
class ListDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using StateSource = std::function<ListPaintState()>;

    ListDelegate(ListGrid grid, std::shared_ptr<ListIcons> icons, StateSource state,
                 QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    ListGrid grid_;
    std::shared_ptr<ListIcons> icons_;
    StateSource state_;
};

}  // namespace korvale
