#pragma once

#include <string>

#include "breadcrumb.h"

namespace korvale {

// `ListLevel`: which kind of list the grids show.
enum class ListKind {
    AtStart = 0,   // the recommended stations before the first tree click; treated as StationList
    AreaList = 1,  // top-level areas (category grid) or the sub-areas of `ParentId` (drill-down)
    TypeList = 2,  // the station types (category grid)
    StationList = 3,   // recommended, favourites, all stations or a search result (station grid)
    AreaStations = 4,  // the stations of area `ParentId` (drill-down grid)
    TypeStations = 5,  // the stations of one type (drill-down grid)
};

// `PlayMode`: how the next start picks its station.
enum class StartPick {
    ShownRow = 0,  // the current row of the list shown
    Previous = 1,  // the station before `CurrentStationId` in the play list
    Next = 2,      // the station after it
    Resume = 3,    // `CurrentStationId` itself; every start leaves this
};

// What the main window keeps for itself between its handlers. No worker reads
// any of it, so it lives in the window, on the user-interface thread only; the
// values here are those of the window's creation.
struct WindowState final {
    // The list shown.
    ListKind ListLevel = ListKind::AtStart;
    // The filter now put on the all-stations table; empty when unfiltered. A
    // start by previous, next or resume puts it back after its look-up.
    std::string ListFilter;
    // The path above a drilled list: the category caption, then each area or
    // type drilled into.
    Breadcrumb BreadcrumbPath;
    // The area whose sub-areas or stations the drill-down grid shows.
    std::string ParentId;
    bool FavouritesShown = false;    // favourites are removed only while they are shown
    bool FavouritesChanged = false;  // added while another list was shown: reopen when shown
    bool AddFromPopup = false;       // the add is the list menu's: take the row's station

    // Play control, volume and mute.
    StartPick PlayMode = StartPick::ShownRow;
    bool IsPlaying = false;      // the play button stops while true, else starts
    bool PlaylistDirty = true;   // the list shown changed since "tmpId.txt" was written
    double PlayStartTime = 0.0;  // time of day of the last start, as a fraction of a day
    bool Muted = false;
    bool VolumeDragging = false;
    int SavedVolume = 0;  // restored by the mute button's next press

    // Updates: the window closes to install an accepted update.
    bool InstallOnExit = false;

    // Chrome.
    bool MenuAreaToggle = false;  // the update menu opens at every other press in its area
    int MouseDownX = 0;           // the last press on the window's surface: clicks and drags
    int MouseDownY = 0;

    // Scratch path of the window's file operations, set right before each use.
    std::string WorkFile;
};

}  // namespace korvale
