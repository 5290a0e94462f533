/*
 * Gives a table view the shared list behaviour and dark palette.
 */
#include "list_grid.h"

#include <QHeaderView>
#include <QPalette>
#include <QTableView>

#include "list_look.h"

namespace korvale {

void SetUpListGrid(QTableView& grid) {
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setShowGrid(false);
    grid.horizontalHeader()->hide();
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.verticalHeader()->hide();
    // The fixed section size uses the same kListRowHeight as the delegate's size hint, so row
    // spacing and painted rows agree.
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(kListRowHeight);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setFrameShape(QFrame::NoFrame);
    // Both roles take the list background, so the space around and below the rows matches the
    // rows' own fill.
    QPalette colours = grid.palette();
    colours.setColor(QPalette::Base, kListBackground);
    colours.setColor(QPalette::Window, kListBackground);
    grid.setPalette(colours);
}

}  // namespace korvale
