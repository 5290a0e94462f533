/*
 * Small steps for the list handlers: reading the tree's category, putting a filter on a table and
 * reporting a refusal, and opening the list menu.
 */
#include "list_actions.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTreeWidget>

#include "catalogue_table.h"
#include "data_files.h"
#include "failure_message.h"
#include "main_window.h"
#include "session.h"

namespace korvale {

Category SelectedCategory(const QTreeWidget& tree) {
    return CategoryOf(tree.currentItem());
}

bool PutFilter(TForm1& form, CatalogueTable& table, const std::string& filter) {
    const Status status = table.SetFilter(filter);
    // The message names the table's file in the session's data folder.
    if (!status)
        ShowFailure(form, kListsNotRead, "Filter " + filter + " refused", status,
                    FileIn(form.session().DataDir, table.FileName()));
    return status.ok();
}

void OpenListMenu(QMenu& menu, QAbstractItemView* grid, const QPoint& pos) {
    // popup() takes global coordinates, so `pos` is mapped from the viewport, not the grid.
    menu.popup(grid->viewport()->mapToGlobal(pos));
}

}  // namespace korvale
