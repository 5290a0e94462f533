#pragma once

#include <string>

#include "categories.h"

class QAbstractItemView;
class QMenu;
class QPoint;
class QTreeWidget;

namespace korvale {

class TForm1;
class CatalogueTable;

// Small steps shared by the navigation, search and favourites handlers.

// The category of the category tree's selected node (None when no node is selected).
[[nodiscard]] Category SelectedCategory(const QTreeWidget& tree);

// Puts `filter` on `table` (filter off, set the text, filter on). A filter the
// table refuses (a column its file lacks) leaves the table as it was; the
// listener is told the lists could not be read, the log gets the reason.
[[nodiscard]] bool PutFilter(TForm1& form, CatalogueTable& table, const std::string& filter);

// Opens the list menu `PopupMenu1` at `pos`, in `grid`'s viewport coordinates.
void OpenListMenu(QMenu& menu, QAbstractItemView* grid, const QPoint& pos);

}  // namespace korvale
