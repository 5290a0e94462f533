#include "list_actions.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTreeWidget>

#include "catalogue_table.h"
#include "failure_message.h"
#include "main_window.h"

namespace korvale {

Category SelectedCategory(const TForm1& form) {
    return CategoryOf(form.RzTreeView1->currentItem());
}

bool PutFilter(TForm1& form, CatalogueTable& table, const std::string& filter) {
    const Status status = table.SetFilter(filter);
    if (!status)
        ShowFailure(form, kListsNotRead, "Filter " + filter + " refused", status);
    return status.ok();
}

void OpenListMenu(TForm1& form, QAbstractItemView* grid, const QPoint& pos) {
    form.PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
}

}  // namespace korvale
