#pragma once

class QTableView;

namespace korvale {

// The look and behaviour the three list grids share: whole rows selected one
// at a time, no editing, no grid lines or headers, fixed rows of
// kListRowHeight, the last column stretched, no horizontal scroll bar, no
// frame, the list background.
void SetUpListGrid(QTableView& grid);

}  // namespace korvale
