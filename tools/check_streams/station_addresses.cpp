/*
 * Merges the station list and an optional alternative list into one entry per id, reorders each
 * entry's addresses once their results are known, and writes both lists back. LoadStationLists
 * keeps the station list's order and appends ids that only the alternative list names; a map from
 * id to entry index drives that merge. After probing, PutFirstWorkingFirst moves a working address
 * to the front. WithStationUrls then puts each front address into the GBK station list text, and
 * AlternativesOf returns the rest for the alternative list.
 */
#include "station_addresses.h"

#include <algorithm>
#include <map>

#include "gbk_text.h"
#include "list_data.h"

namespace korvale {
namespace {

// Splits on every bar and keeps empty fields: "a||b" gives three fields, and an empty line gives
// one empty field. The views point into `line`, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const auto bar = line.find('|', start);
        fields.push_back(line.substr(start, bar - start));
        if (bar == std::string_view::npos)
            return fields;
        start = bar + 1;
    }
}

// An address may hold a bar (the alternative list allows it); in the station
// list it would start a new field, so it goes in escaped, as the server reads it.
std::string AsListField(std::string_view url) {
    std::string field;
    for (const char c : url) {
        if (c == '|')
            field += "%7C";
        else
            field += c;
    }
    return field;
}

void AddNote(std::string& notes, const std::filesystem::path& file, const std::string& note) {
    if (note.empty())
        return;
    if (!notes.empty())
        notes += '\n';
    notes += file.filename().string() + ": " + note;
}

}  // namespace

Result<StationLists> LoadStationLists(const std::filesystem::path& stationList,
                                      const std::optional<std::filesystem::path>& altList) {
    auto list = ListData::Load(stationList);
    if (!list)
        return list.status();
    const auto idColumn = list->ColumnIndex("id");
    const auto nameColumn = list->ColumnIndex("name");
    const auto urlColumn = list->ColumnIndex("url");
    if (!idColumn || !nameColumn || !urlColumn) {
        return Result<StationLists>::Error(stationList.string() +
                                           ": no id, name and url columns in the header");
    }

    StationLists lists;
    AddNote(lists.notes, stationList, list->Notes().Describe());
    std::map<std::string, std::size_t, std::less<>> positions;
    std::size_t repeatedIds = 0;
    for (std::size_t row = 0; row < list->RowCount(); ++row) {
        const std::string id(list->Field(row, *idColumn));
        // emplace fails for an id already seen, so the first row with an id wins and later ones
        // are only counted.
        if (!positions.emplace(id, lists.stations.size()).second) {
            ++repeatedIds;
            continue;
        }
        lists.stations.push_back({id,
                                  std::string(list->Field(row, *nameColumn)),
                                  true,
                                  {std::string(list->Field(row, *urlColumn))}});
    }
    if (repeatedIds > 0) {
        AddNote(lists.notes, stationList,
                std::to_string(repeatedIds) + " row(s) repeat an id, only the first is checked");
    }
    if (!altList)
        return lists;

    // A failure reading the alternative list fails the whole load, even though the station list
    // was read.
    auto alternatives = LoadAltList(*altList);
    if (!alternatives)
        return alternatives.status();
    AddNote(lists.notes, *altList, alternatives->notes.Describe());
    for (auto& [id, urls] : alternatives->addresses) {
        // An id new to the merge is appended with no name and inStationList false. Addresses a
        // station already has, its station list address included, are skipped, so urls stays free
        // of repeats.
        auto [position, added] = positions.emplace(id, lists.stations.size());
        if (added)
            lists.stations.push_back({id, {}, false, {}});
        auto& station = lists.stations[position->second];
        for (auto& url : urls) {
            if (std::ranges::find(station.urls, url) == station.urls.end())
                station.urls.push_back(std::move(url));
        }
    }
    return lists;
}

std::vector<StationAddresses> PutFirstWorkingFirst(std::vector<StationAddresses> stations,
                                                   const std::vector<std::vector<bool>>& working) {
    for (std::size_t i = 0; i < stations.size() && i < working.size(); ++i) {
        auto& urls = stations[i].urls;
        const auto& works = working[i];
        // For works {false, false, true} and urls {a, b, c}, index is 2 and the rotation gives {c,
        // a, b}. A true beyond the station's addresses is ignored.
        const auto first = std::ranges::find(works, true);
        const auto index = static_cast<std::size_t>(first - works.begin());
        if (first == works.end() || index >= urls.size())
            continue;
        std::rotate(urls.begin(), urls.begin() + static_cast<std::ptrdiff_t>(index),
                    urls.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    }
    return stations;
}

Result<std::string> WithStationUrls(std::string_view stationListGbk,
                                    const std::vector<StationAddresses>& stations) {
    // Only stations from the station list that have an address take part. The value is escaped as
    // the list field would read, so the comparison below matches an already escaped field.
    std::map<std::string, std::string, std::less<>> urlById;
    for (const auto& station : stations) {
        if (station.inStationList && !station.urls.empty())
            urlById.emplace(station.id, AsListField(station.urls.front()));
    }
    const auto headerEnd = stationListGbk.find('\n');
    // The columns as the program finds them; the rows are rewritten below.
    const auto header = ListData::FromGbk(stationListGbk.substr(0, headerEnd));
    const auto idColumn = header.ColumnIndex("id");
    const auto urlColumn = header.ColumnIndex("url");
    if (!idColumn || !urlColumn)
        return Result<std::string>::Error("no id and url columns in the header");
    // The columns are checked first, so even a file with only a header must have them.
    if (headerEnd == std::string_view::npos)
        return std::string(stationListGbk);

    std::string out(stationListGbk.substr(0, headerEnd + 1));
    for (std::size_t begin = headerEnd + 1; begin < stationListGbk.size();) {
        // The last line may lack a newline; lineEnd is then the size and no newline is added
        // below, so the file's ending is kept.
        const auto lineEnd = std::min(stationListGbk.find('\n', begin), stationListGbk.size());
        std::string_view line = stationListGbk.substr(begin, lineEnd - begin);
        // The CR is taken off before splitting so it cannot end up in the url field. Unchanged
        // rows copy the raw bytes and keep it anyway.
        const bool crLf = line.ends_with('\r');
        if (crLf)
            line.remove_suffix(1);
        // Fields are split on the text, not on the bytes: the second byte of a
        // GBK character may be a bar.
        const std::string utf8 = GbkToUtf8(line);
        auto fields = SplitFields(utf8);
        // A row with too few fields for both columns is copied unchanged.
        const auto url = fields.size() > std::max(*idColumn, *urlColumn)
                             ? urlById.find(fields[*idColumn])
                             : urlById.end();
        if (url == urlById.end() || fields[*urlColumn] == url->second) {
            out.append(stationListGbk.substr(begin, lineEnd - begin));
        } else {
            fields[*urlColumn] = url->second;
            std::string row;
            for (std::size_t i = 0; i < fields.size(); ++i)
                row.append(i == 0 ? "" : "|").append(fields[i]);
            out.append(Utf8ToGbk(row));
            if (crLf)
                out += '\r';
        }
        if (lineEnd < stationListGbk.size())
            out += '\n';
        begin = lineEnd + 1;
    }
    return out;
}

AltAddresses AlternativesOf(const std::vector<StationAddresses>& stations) {
    AltAddresses alternatives;
    for (const auto& station : stations) {
        // For a station from the station list, the front address stays in that list, so only the
        // rest is listed here. A station with nothing beyond it gets no entry.
        const auto skip = station.inStationList ? 1 : 0;
        if (station.urls.size() <= static_cast<std::size_t>(skip))
            continue;
        auto& urls = alternatives[station.id];
        urls.insert(urls.end(), station.urls.begin() + skip, station.urls.end());
    }
    return alternatives;
}

}  // namespace korvale
