/*
 * Two start-up steps for the favourites file. RestoreKeptFavourites reads the kept copy, writes it
 * over the favourites file, and only then unlinks the copy. RepairFavourites checks the file's
 * shape and returns at once when it is sound. Otherwise it moves a damaged file aside and writes
 * kFavouritesFirstWritten in its place; a file in any other shape is simply written afresh.
 */
#include "favourites_repair.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include "atomic_file.h"
#include "catalogue_files.h"
#include "damaged_files.h"
#include "data_files.h"

namespace korvale {

Result<bool> RestoreKeptFavourites(const std::filesystem::path& dataDir) {
    const auto kept = dataDir / kFavouritesKeptFile;
    if (!FileExists(kept))
        return false;
    std::string bytes;
    if (!ReadWholeFile(kept, bytes)) {
        // A failed read that left errno at zero is reported as EIO, so the status carries a
        // nonzero error code in both cases.
        const int error = errno != 0 ? errno : EIO;
        return Status::SystemError("cannot read " + kept.string() + ": " + std::strerror(error),
                                   error);
    }
    // Written whole: a full disk leaves the favourites as they were rather
    // than cut in the middle of a line.
    if (Status written = WriteFileAtomically(dataDir / kFavouritesFile, bytes); !written)
        return written;
    // The copy is unlinked only after the new favourites were written. ENOENT counts as success,
    // since the copy is already gone.
    if (::unlink(kept.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        return Status::SystemError("cannot remove " + kept.string() + ": " + std::strerror(error),
                                   error);
    }
    return true;
}

Result<std::optional<FavouritesRepair>> RepairFavourites(const std::filesystem::path& dataDir) {
    const auto file = dataDir / kFavouritesFile;
    const ListCheck check = CheckListFile(file, FavouritesNeeds());
    if (check.shape == ListShape::Sound)
        return std::optional<FavouritesRepair>();

    std::optional<FavouritesRepair> repair;
    if (check.shape == ListShape::Damaged) {
        auto keptAs = MoveAside(file);
        if (!keptAs)
            return keptAs.status();
        repair = FavouritesRepair{file, *keptAs, check.reason};
    }
    // Reached both for a damaged file, already moved aside, and for any other unsound shape. In
    // the second case `repair` stays empty, so the caller gets none.
    if (Status written = WriteFileAtomically(file, kFavouritesFirstWritten); !written)
        return written;
    return repair;
}

}  // namespace korvale
