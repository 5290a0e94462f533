#include "list_actions.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTreeWidget>

#include "catalogue_table.h"
#include "main_window.h"

namespace korvale {

Category SelectedCategory(const QTreeWidget& tree) {
    const QTreeWidgetItem* node = tree.currentItem();
    return node ? CategoryOf(node->text(0)) : Category::None;
}

bool PutFilter(TForm1& form, CatalogueTable& table, const std::string& filter) {
    const Status status = table.SetFilter(filter);
    if (!status)
        form.ShowMessageCentred(QString::fromStdString(status.message()));
    return status.ok();
}

void OpenListMenu(QMenu& menu, QAbstractItemView* grid, const QPoint& pos) {
    menu.popup(grid->viewport()->mapToGlobal(pos));
}

}  // namespace korvale
