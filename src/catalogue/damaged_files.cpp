/*
 * Sorts list files into missing, sound or damaged, and moves damaged ones aside under a free name.
 * CheckListFile loads the file with ListData and checks its header against a ListNeeds. Where rows
 * are needed, it also requires an id field that passes IsStationId. The ListNeeds functions give
 * each kind of list its required columns. DamagedCopyName looks for an unused ".damaged" name, and
 * MoveAside renames the file there with RenameDurably.
 */
#include "damaged_files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "atomic_file.h"
#include "list_data.h"
#include "station_id.h"

namespace korvale {
namespace {

// Enough for every copy a listener could collect; past it the last name is
// reused rather than leaving the damaged file in the way.
constexpr int kMostDamagedCopies = 999;

bool HasStationLikeRow(const ListData& data) {
    const auto id = data.ColumnIndex("id");
    if (!id)
        return false;
    for (std::size_t row = 0; row < data.RowCount(); ++row) {
        if (IsStationId(data.Field(row, *id)))
            return true;
    }
    return false;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    // A dangling symbolic link counts as present, so its name is not reused.
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

}  // namespace

ListNeeds StationListNeeds() {
    return {{"id", "name", "name_en", "type", "url", "user_num", "dyn_area"}, true};
}

ListNeeds AreaListNeeds() {
    return {{"id", "name", "parent"}, true};
}

ListNeeds TypeListNeeds() {
    return {{"id", "name"}, true};
}

ListNeeds FavouritesNeeds() {
    // A favourites file needs only the id column; a file with no rows is still sound.
    return {{"id"}, false};
}

ListCheck CheckListFile(const std::filesystem::path& file, const ListNeeds& needs) {
    std::error_code error;
    // Errors other than not-found go on to Load, which reports them as damage.
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return {ListShape::Missing, {}};
    auto data = ListData::Load(file);
    if (!data)
        return {ListShape::Damaged, data.message()};
    if (data->ColumnCount() == 0)
        return {ListShape::Damaged, file.string() + ": empty"};
    for (const auto column : needs.columns) {
        if (!data->ColumnIndex(column)) {
            return {ListShape::Damaged,
                    file.string() + ": no column named \"" + std::string(column) + "\""};
        }
    }
    if (needs.rows && !HasStationLikeRow(*data))
        return {ListShape::Damaged, file.string() + ": no row with an id"};
    return {ListShape::Sound, {}};
}

std::filesystem::path DamagedCopyName(const std::filesystem::path& file) {
    auto name = file;
    name.replace_extension(".damaged");
    if (!Exists(name))
        return name;
    std::filesystem::path numbered;
    for (int n = 2; n <= kMostDamagedCopies; ++n) {
        numbered = name;
        numbered += "." + std::to_string(n);
        if (!Exists(numbered))
            return numbered;
    }
    // Past the limit this gives the ".999" name again, even though that file exists.
    return numbered;
}

Result<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
    const auto kept = DamagedCopyName(file);
    if (Status moved = RenameDurably(file, kept); !moved)
        return moved;
    return kept;
}

}  // namespace korvale
