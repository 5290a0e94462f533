/*
 * Turns a grid, the window's list state and the row's selection and focus into a RowLook. The
 * station grid has its own rules for empty lists and icons; the other two grids always show
 * selection and differ only in whether rows get icons.
 */
#include "list_look.h"

namespace korvale {
namespace {

RowLook StationRowLook(const ListPaintState& state, bool selected) {
    const bool favourites = state.category == Category::Favourites;
    const bool allStations = state.category == Category::AllStations;
    const bool history = state.category == Category::History;
    // Example: Favourites with favouriteRows 0 is blank, so separator and band take the background
    // colour.
    const bool blank = (favourites && state.favouriteRows == 0) ||
                       (allStations && state.stationRows == 0) ||
                       (history && state.historyRows == 0);
    // Recommended always gets icons; the other three only when their count is above zero; category
    // None never.
    const bool icons =
        (favourites && state.favouriteRows > 0) || (history && state.historyRows > 0) ||
        (allStations && state.stationRows > 0) || state.category == Category::Recommended;
    RowLook look;
    look.separator = blank ? kListBackground : kListSeparator;
    look.fill = selected && !blank ? kListSelection : kListBackground;
    look.selectedText = selected;
    if (icons)
        look.icon = selected ? RowIcon::Selected : RowIcon::Normal;
    return look;
}

}  // namespace

RowLook DecideRowLook(ListGrid grid, const ListPaintState& state, bool selected, bool focused) {
    if (grid == ListGrid::Station)
        return StationRowLook(state, selected && focused);
    RowLook look;
    look.separator = kListSeparator;
    look.fill = selected ? kListSelection : kListBackground;
    look.selectedText = selected;
    // The drill-down grid lists stations, except while it lists sub-areas.
    if (grid == ListGrid::DrillDown && state.listLevel != ListKind::AreaList)
        look.icon = selected ? RowIcon::Selected : RowIcon::Normal;
    return look;
}

}  // namespace korvale
