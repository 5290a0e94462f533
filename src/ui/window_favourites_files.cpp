/*
 * Runs the favourites file steps at window start-up and reports their outcome through the window.
 * Failures go to ShowFailure, successes to the log, and a repair also to a centred message.
 */
#include "window_favourites_files.h"

#include <QString>

#include "damaged_files.h"
#include "data_files.h"
#include "failure_message.h"
#include "favourites_repair.h"
#include "file_messages.h"
#include "log.h"
#include "main_window.h"
#include "session.h"

namespace korvale {

void RestoreFavouritesInWindow(TForm1& form) {
    const std::filesystem::path dataDir = form.session().DataDir;
    // `restored` holds either a failure status or a flag telling whether a kept copy was put back;
    // a false flag is silent.
    const auto restored = RestoreKeptFavourites(dataDir);
    if (!restored) {
        ShowFailure(form, kFavouritesNotRestored, "Favourites not restored", restored.status(),
                    dataDir / kFavouritesKeptFile);
    } else if (*restored) {
        LogInfo("Favourites restored from " + (dataDir / kFavouritesKeptFile).string());
    }
}

FavouritesFile RepairFavouritesInWindow(TForm1& form) {
    const std::filesystem::path dataDir = form.session().DataDir;
    const auto file = dataDir / kFavouritesFile;
    // A sound file returns Usable at once, with no repair attempted.
    if (CheckListFile(file, FavouritesNeeds()).shape == ListShape::Sound)
        return FavouritesFile::Usable;
    const auto repaired = RepairFavourites(dataDir);
    if (!repaired) {
        ShowFailure(form, kFavouritesNotRepaired, "Favourites not repaired", repaired.status(),
                    dataDir / kFavouritesFile);
        return FavouritesFile::Unusable;
    }
    // An empty report means nothing damaged was moved aside (a missing file written afresh);
    // Renewed is returned either way.
    if (const auto& repair = *repaired) {
        LogWarning("Damaged favourites (" + repair->reason + ") kept as " +
                   repair->keptAs.string() + "; started again");
        form.ShowMessageCentred(
            QString::fromStdString(FavouritesRepairedText(repair->file, repair->keptAs)));
    }
    return FavouritesFile::Renewed;
}

}  // namespace korvale
