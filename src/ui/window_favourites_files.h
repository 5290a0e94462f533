#pragma once

namespace korvale {

class TForm1;

// Puts the favourites kept across an update back in place. A restore that
// fails is shown to the listener; the kept copy stays for the next start.
void RestoreFavouritesInWindow(TForm1& form);

enum class FavouritesFile { Usable, Renewed, Unusable };

// Makes the favourites file usable: a damaged one is moved aside and started
// again, and the listener is told so once, naming both files; a missing one
// is written afresh. Renewed when the file was written anew (tables read
// before are stale), Unusable when it could not be made usable (that is shown
// too).
FavouritesFile RepairFavouritesInWindow(TForm1& form);

}  // namespace korvale
