#include "favourites_join.h"

#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue_files.h"

namespace korvale {

Result<ListData> JoinFavourites(const ListData& favourites, const ListData& stations) {
    constexpr std::array<std::string_view, 5> kColumns = {"id", "name", "user_num", "name_en",
                                                          "url"};
    const auto favouriteId = favourites.ColumnIndex("id");
    if (!favouriteId) {
        return Result<ListData>::Error("the favourites have no column named \"id\"");
    }
    std::array<std::size_t, kColumns.size()> stationColumn{};
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const auto index = stations.ColumnIndex(kColumns[i]);
        if (!index) {
            return Result<ListData>::Error("the station list has no column named \"" +
                                           std::string(kColumns[i]) + "\"");
        }
        stationColumn[i] = *index;
    }

    // The favourites are few and the stations many: index the favourites and
    // pass over the stations once, noting the rows of each wanted id.
    std::unordered_map<std::string_view, std::vector<std::size_t>> stationRows;
    stationRows.reserve(favourites.RowCount());
    for (std::size_t row = 0; row < favourites.RowCount(); ++row) {
        const std::string_view id = favourites.Field(row, *favouriteId);
        // The placeholder row is no favourite, whatever the station list says.
        if (id != kFavouritesPlaceholderId)
            stationRows.try_emplace(id);
    }
    const std::size_t idColumn = stationColumn[0];
    for (std::size_t row = 0; row < stations.RowCount(); ++row) {
        const auto found = stationRows.find(stations.Field(row, idColumn));
        if (found != stationRows.end())
            found->second.push_back(row);
    }

    std::string text;
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0)
            text += '|';
        text.append(kColumns[i]);
    }
    text += '\n';
    for (std::size_t row = 0; row < favourites.RowCount(); ++row) {
        const auto wanted = stationRows.find(favourites.Field(row, *favouriteId));
        if (wanted == stationRows.end())
            continue;
        for (const std::size_t station : wanted->second) {
            for (std::size_t i = 0; i < kColumns.size(); ++i) {
                if (i > 0)
                    text += '|';
                text.append(stations.Field(station, stationColumn[i]));
            }
            text += '\n';
        }
    }
    return ListData::FromUtf8(std::move(text));
}

}  // namespace korvale
