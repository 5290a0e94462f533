#include "favourites_join.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue_files.h"

namespace korvale {
namespace {

constexpr std::size_t kQuickKeyBits = std::size_t{1} << 16;

// A cheap key of an id from its length and its last (at most) eight bytes,
// where decimal ids differ most.
std::size_t QuickKey(std::string_view id) {
    std::uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(id.size(), sizeof tail);
    if (n > 0)
        std::memcpy(&tail, id.data() + id.size() - n, n);
    const std::uint64_t mixed = (tail ^ (std::uint64_t{id.size()} << 59)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> 48);
}

}  // namespace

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
    // Most stations are no favourite: a small bit set of cheap keys turns them
    // away before the hash map is asked.
    std::vector<bool> maybeFavourite(kQuickKeyBits);
    for (const auto& entry : stationRows)
        maybeFavourite[QuickKey(entry.first)] = true;
    const std::size_t idColumn = stationColumn[0];
    for (std::size_t row = 0; row < stations.RowCount(); ++row) {
        const std::string_view id = stations.Field(row, idColumn);
        if (!maybeFavourite[QuickKey(id)])
            continue;
        const auto found = stationRows.find(id);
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
