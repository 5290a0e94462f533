/*
 * Edits list files by rewriting them whole. ReadExisting tells a missing file apart from one that
 * cannot be read. AppendListLine relies on that difference so that only the favourites file may be
 * created afresh, starting from its first-written text. RemoveFavourite writes the edited copy to
 * a backup file and renames it over the original.
 */
#include "catalogue_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "atomic_file.h"
#include "gbk_text.h"
#include "station_id.h"
#include "text_lines.h"

namespace korvale {
namespace {

std::string FileError(const char* what, const std::filesystem::path& file, int error) {
    return std::string(what) + " " + file.string() + ": " + std::strerror(error);
}

// Distinguishes a missing file from one that cannot be read.
enum class ReadOutcome { Read, Missing, Failed };

ReadOutcome ReadExisting(const std::filesystem::path& file, std::string& bytes, int& error) {
    std::error_code code;
    if (!std::filesystem::exists(file, code)) {
        // If the existence check itself fails, the result is Failed with that error code. A file
        // that is simply absent gives Missing with ENOENT.
        error = code ? code.value() : ENOENT;
        return code ? ReadOutcome::Failed : ReadOutcome::Missing;
    }
    // errno is cleared so that an older value is not reported. When the read fails without setting
    // errno, EIO is reported.
    errno = 0;
    if (!ReadWholeFile(file, bytes)) {
        error = errno != 0 ? errno : EIO;
        return ReadOutcome::Failed;
    }
    return ReadOutcome::Read;
}

}  // namespace

Status AppendListLine(const std::filesystem::path& file, std::string_view lineGbk) {
    std::string bytes;
    int error = 0;
    switch (ReadExisting(file, bytes, error)) {
        case ReadOutcome::Failed:
            return Status::Error(FileError("cannot read", file, error));
        case ReadOutcome::Missing:
            // Only the favourites file may be created by an append; any other missing list is an
            // error.
            if (file.filename() != kFavouritesFile) {
                return Status::Error(FileError("cannot open", file, ENOENT));
            }
            break;
        case ReadOutcome::Read:
            break;
    }
    // A favourites file that vanished or was emptied would otherwise take the
    // id as its header.
    if (bytes.empty() && file.filename() == kFavouritesFile)
        bytes = kFavouritesFirstWritten;
    // A last line with no line ending gets CR LF first, so the new line is not joined to it. For
    // example, "12" plus "34" becomes "12\r\n34\r\n".
    if (!bytes.empty() && bytes.back() != '\n')
        bytes += "\r\n";
    bytes.append(lineGbk);
    bytes += "\r\n";
    return WriteFileAtomically(file, bytes);
}

Status AppendFavourite(const std::filesystem::path& dataDir, std::string_view id) {
    // The id is checked before conversion, so nothing is written for a bad id.
    if (!IsStationId(id)) {
        return Status::Error((dataDir / kFavouritesFile).string() + ": \"" + std::string(id) +
                             "\" is not a station id");
    }
    return AppendListLine(dataDir / kFavouritesFile, Utf8ToGbk(id));
}

Result<bool> RemoveFavourite(const std::filesystem::path& dataDir, std::string_view id) {
    const auto file = dataDir / kFavouritesFile;
    const auto backup = dataDir / kFavouritesBackupFile;
    std::string bytes;
    int error = 0;
    if (ReadExisting(file, bytes, error) != ReadOutcome::Read) {
        return Result<bool>::Error(FileError("cannot open", file, error));
    }

    // Lines are compared as GBK bytes, the form they have in the file.
    const std::string idGbk = Utf8ToGbk(id);
    std::string copy;
    copy.reserve(bytes.size() + 2);
    bool removed = false;
    std::size_t lineNumber = 0;
    for (const std::string_view line : SplitLines(bytes)) {
        ++lineNumber;
        // The first two lines are never removed, and only the first matching line is dropped;
        // later duplicates stay.
        if (!removed && lineNumber > 2 && line == idGbk) {
            removed = true;
            continue;
        }
        copy.append(line);
        // Every kept line is written back with CR LF, whatever ending it had before.
        copy += "\r\n";
    }

    // The copy goes to the backup file first, so the original stays untouched if this write fails.
    if (Status written = WriteFileAtomically(backup, copy); !written)
        return written;
    // The rename replaces the target in one step: there is no moment without
    // favor_list.txt, and on failure it is left as it was.
    if (Status replaced = RenameDurably(backup, file); !replaced) {
        std::error_code ignored;
        // When the rename fails, the backup is removed and any error from that removal is ignored.
        std::filesystem::remove(backup, ignored);
        return replaced;
    }
    // False when the id was not found; the file has still been rewritten.
    return removed;
}

}  // namespace korvale
