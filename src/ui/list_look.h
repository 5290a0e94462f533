#pragma once

#include <cstddef>

#include <QColor>

#include "categories.h"
#include "window_state.h"

namespace korvale {

// The dark look shared by the three list grids.
inline const QColor kListBackground{40, 42, 46};
inline const QColor kListSeparator{48, 52, 55};
inline const QColor kListSelection{72, 75, 82};
inline const QColor kListText{192, 192, 192};  // silver
// The name of a station that could not be reached, half-way to the background.
inline const QColor kListTextDimmed{112, 114, 118};
inline constexpr int kListRowHeight = 30;
// The icon strip at the left of every row: 30 pixels, the row less its separator.
inline constexpr int kListIconWidth = 30;

enum class ListGrid {
    Station,    // `DBGridEh1`: recommended, favourites, all stations, search results
    Category,   // `DBGridEh2`: top-level areas or types
    DrillDown,  // `tempdbgrid`: sub-areas, or the stations of an area or type
};

// What the drawing depends on besides the row itself.
struct ListPaintState {
    ListKind listLevel = ListKind::AtStart;
    Category category = Category::None;  // of the tree's selected node
    std::size_t favouriteRows = 0;       // rows of the favourites join
    std::size_t stationRows = 0;         // rows of the station table under its filter
    std::size_t historyRows = 0;         // rows of the recent stations
};

enum class RowIcon { None, Normal, Selected };  // none, "music.kor", "music1.kor"

struct RowLook {
    QColor fill;       // the row's background, the selection band when selected
    QColor separator;  // the line along the row's bottom edge
    RowIcon icon = RowIcon::None;
    bool selectedText = false;  // the text in the grid's selected-text colour
};

// How one row of `grid` is drawn. `selected`: the row is the grid's selected
// row; `focused`: the grid has the keyboard focus (the station grid shows its
// selection only then, the other two always).
//
// In the station grid an empty favourites list and an empty list of all
// stations (an empty search result) are drawn blank: separator and band in the
// background colour, no icon.
[[nodiscard]] RowLook DecideRowLook(ListGrid grid, const ListPaintState& state, bool selected,
                                    bool focused);

}  // namespace korvale
