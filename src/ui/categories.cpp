#include "categories.h"

#include <QAction>
#include <QTreeWidgetItem>
#include <QVariant>

namespace korvale {
namespace {

// Where a node and the list menu's item keep what they stand for.
constexpr int kCategoryRole = Qt::UserRole;

}  // namespace

void SetCategory(QTreeWidgetItem& node, Category category) {
    node.setData(0, kCategoryRole, QVariant::fromValue(category));
}

Category CategoryOf(const QTreeWidgetItem* node) {
    if (!node)
        return Category::None;
    const QVariant data = node->data(0, kCategoryRole);
    return data.canConvert<Category>() ? data.value<Category>() : Category::None;
}

void SetFavouriteItemMode(QAction& item, FavouriteItemMode mode) {
    item.setData(QVariant::fromValue(mode));
    item.setText(QString::fromUtf8(mode == FavouriteItemMode::Add ? kAddFavouriteCaption
                                                                  : kRemoveFavouriteCaption));
}

FavouriteItemMode FavouriteItemModeOf(const QAction& item) {
    // An item that was never given a mode adds, as the menu starts out.
    const QVariant data = item.data();
    return data.canConvert<FavouriteItemMode>() ? data.value<FavouriteItemMode>()
                                                : FavouriteItemMode::Add;
}

}  // namespace korvale
